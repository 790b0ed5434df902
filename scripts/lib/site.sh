# Shared by scripts/add-user and demo/make-site: the Waffle files a site is
# made of, read and written the way vantrel reads them.
#
#   vantrel_host_path TEXT            a path as the static file spells it (c:\waffle,
#                                     /srv/waffle) turned into the file it names
#   vantrel_static_value FILE KEY     the first non-empty value of KEY in a static file
#   vantrel_password_header           the password file's first record (256 NUL bytes)
#   vantrel_password_record NAME FULL one user's 256-byte record
#   vantrel_password_name FILE N      field 0 (the user name) of record N (0 = header)
#   vantrel_user_name_problem NAME    why NAME cannot be a user name; empty when it can
#   vantrel_full_name_problem NAME FULL  why FULL cannot go into NAME's record

# A password record is 256 bytes: fields separated by bare line feeds, field 0
# the user name, field 1 the password (vantrel never reads it; "x" here),
# fields 2 to 4 empty, field 5 the full name, then NUL bytes to the end.
vantrel_password_record_bytes=256

# Every "\" becomes "/"; a drive "X:" becomes $VANTREL_DRIVE_X when that is set
# and not empty, and is dropped otherwise; then each part of the path that does
# not exist as written takes the spelling of an entry that differs only in
# case (the first in byte order), as vantrel looks names up.
vantrel_host_path() {
  local text="${1//\\//}"
  if [[ "$text" =~ ^([A-Za-z]):(.*)$ ]]; then
    local letter="${BASH_REMATCH[1]^^}" rest="${BASH_REMATCH[2]}"
    local variable="VANTREL_DRIVE_$letter"
    local drive="${!variable:-}"
    if [ -n "$drive" ]; then
      case "$rest" in
        /*) text="$drive$rest" ;;
        '') text="$drive" ;;
        *) text="$drive/$rest" ;;
      esac
    else
      text="$rest"
    fi
  fi
  [ -n "$text" ] || text=.
  local resolved="" part
  case "$text" in /*) resolved=/ ;; esac
  local IFS=/
  for part in $text; do
    [ -n "$part" ] || continue
    local here="${resolved:-.}"
    local next="${resolved%/}/$part"
    [ -n "$resolved" ] || next="$part"
    if [ ! -e "$next" ] && [ ! -L "$next" ] && [ -d "$here" ]; then
      local entry wanted
      wanted="$(LC_ALL=C tr 'A-Z' 'a-z' <<<"$part")"
      while IFS= read -r entry; do
        if [ "$(LC_ALL=C tr 'A-Z' 'a-z' <<<"$entry")" = "$wanted" ]; then
          next="${resolved%/}/$entry"
          [ -n "$resolved" ] || next="$entry"
          break
        fi
      done < <(cd "$here" && LC_ALL=C ls -1A 2>/dev/null)
    fi
    resolved="$next"
  done
  printf '%s\n' "${resolved:-.}"
}

# Lines end at CR LF, CR or LF; a Ctrl-Z ends the text; an empty line and a
# line whose first character is "#" are skipped; the key is the text before
# the first ":", the value the text after it, both without blanks at either
# end; keys compare exactly; the first non-empty value wins.
vantrel_static_value() {
  local file="$1" key="$2"
  LC_ALL=C tr '\r' '\n' <"$file" | LC_ALL=C sed -e $'/\x1a/{s/\x1a.*//;q;}' |
    LC_ALL=C awk -v key="$key" '
      /^#/ || $0 == "" { next }
      {
        colon = index($0, ":")
        if (colon == 0) next
        name = substr($0, 1, colon - 1); value = substr($0, colon + 1)
        gsub(/^[ \t]+|[ \t]+$/, "", name); gsub(/^[ \t]+|[ \t]+$/, "", value)
        if (name == key && value != "") { print value; exit }
      }'
}

vantrel_password_header() {
  head -c "$vantrel_password_record_bytes" /dev/zero
}

vantrel_password_record() {
  local LC_ALL=C
  local fields="$1"$'\n'"x"$'\n\n\n\n'"$2"$'\n'
  printf '%s' "$fields"
  head -c $((vantrel_password_record_bytes - ${#fields})) /dev/zero
}

vantrel_password_name() {
  dd if="$1" bs="$vantrel_password_record_bytes" skip="$2" count=1 2>/dev/null |
    LC_ALL=C tr -d '\0' | head -n 1
}

# The rules vantrel applies at start-up, since the name becomes the user's
# folder and the reply file's name: not empty, not "." or "..", and no "\",
# "/", ":", blank or control character.
vantrel_user_name_problem() {
  local name="$1"
  local LC_ALL=C
  if [ -z "$name" ]; then
    echo "the user name is empty"
  elif [ "$name" = . ] || [ "$name" = .. ]; then
    echo "a user name may not be . or .."
  elif [[ "$name" == *[\\/:[:space:][:cntrl:]]* ]]; then
    echo "a user name may not hold \\ / : blanks or control characters"
  fi
}

# The full name is field 5 of the record: a line feed would end it early and
# a control character reach the caller's mail headers; name and full name
# with their separators must fit in the record.
vantrel_full_name_problem() {
  local name="$1" full="$2"
  local LC_ALL=C
  local fields="$name"$'\nx\n\n\n\n'"$full"$'\n'
  if [ -z "$full" ]; then
    echo "the full name is empty"
  elif [[ "$full" == *[[:cntrl:]]* ]]; then
    echo "the full name may not hold control characters"
  elif [ ${#fields} -gt "$vantrel_password_record_bytes" ]; then
    echo "name and full name take ${#fields} bytes of a $vantrel_password_record_bytes-byte record"
  fi
}
