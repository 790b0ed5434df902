# Shared by the scripts: makes sure the tools and libraries a script needs are
# installed, installing the missing ones with apt-get when run as root.
#
#   vantrel_ensure_packages programs  the two programs alone (scripts/demo)
#   vantrel_ensure_packages build   the programs and the tests
#   vantrel_ensure_packages test    build + libfaketime, tzdata, the mail programs and clang for
#                                   the fuzz targets (scripts/test, scripts/fuzz)
#   vantrel_ensure_packages bench   build + Google Benchmark, strace and GMime (scripts/bench)

vantrel_program_packages="cmake ninja-build g++"
vantrel_build_packages="$vantrel_program_packages pkg-config libgtest-dev libvterm-dev nano groff-base inetutils-telnet"
# The tests also hold the program's clock (libfaketime) in named zones (tzdata),
# and hand replies to the real mail programs: Taylor UUCP, postfix, and python3
# for the strict parse of a queued message.
vantrel_test_packages="libfaketime tzdata uucp postfix python3"
vantrel_fuzz_packages="clang libclang-rt-14-dev"
vantrel_bench_packages="libbenchmark-dev strace libgmime-3.0-dev"

vantrel_packages_for() {
  case "$1" in
    programs) echo "$vantrel_program_packages" ;;
    build) echo "$vantrel_build_packages" ;;
    test) echo "$vantrel_build_packages $vantrel_test_packages $vantrel_fuzz_packages" ;;
    bench) echo "$vantrel_build_packages $vantrel_bench_packages" ;;
    *) echo "$vantrel_build_packages $vantrel_test_packages $vantrel_fuzz_packages $vantrel_bench_packages" ;;
  esac
}

vantrel_missing_packages() {
  local missing=""
  for package in $1; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $package"
    fi
  done
  echo "$missing"
}

vantrel_ensure_packages() {
  local wanted
  wanted="$(vantrel_packages_for "${1:-all}")"
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "note: not a Debian system; make sure these are installed: $wanted" >&2
    return 0
  fi
  local missing
  missing="$(vantrel_missing_packages "$wanted")"
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "installing:$missing" >&2
    export DEBIAN_FRONTEND=noninteractive
    # postfix asks how mail leaves the machine; the tests use only a private
    # queue of their own, so it is installed as a local-only system.
    if command -v debconf-set-selections >/dev/null 2>&1; then
      echo "postfix postfix/main_mailer_type select Local only" | debconf-set-selections
      echo "postfix postfix/mailname string localhost" | debconf-set-selections
    fi
    apt-get update -qq >&2
    # shellcheck disable=SC2086
    apt-get install -y -qq $missing >&2
  else
    echo "vantrel needs these Debian packages, which are missing:$missing" >&2
    echo "install them with: sudo apt-get install$missing" >&2
    exit 1
  fi
}
