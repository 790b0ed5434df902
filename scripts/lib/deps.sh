# Shared by the scripts: makes sure the tools and libraries the build needs are
# installed, installing the missing ones with apt-get when run as root.

vantrel_packages="cmake ninja-build g++ pkg-config libgtest-dev libvterm-dev nano"

vantrel_missing_packages() {
  local missing=""
  for package in $vantrel_packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $package"
    fi
  done
  echo "$missing"
}

vantrel_ensure_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "note: not a Debian system; make sure these are installed: $vantrel_packages" >&2
    return 0
  fi
  local missing
  missing="$(vantrel_missing_packages)"
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "installing:$missing" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >&2
    # shellcheck disable=SC2086
    apt-get install -y -qq $missing >&2
  else
    echo "vantrel needs these Debian packages, which are missing:$missing" >&2
    echo "install them with: sudo apt-get install$missing" >&2
    exit 1
  fi
}
