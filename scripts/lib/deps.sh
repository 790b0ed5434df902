# Shared by the scripts: makes sure the tools and libraries a script needs are
# installed, installing the missing ones with apt-get when run as root.
#
#   vantrel_ensure_packages programs  the two programs alone (scripts/demo)
#   vantrel_ensure_packages build   the programs and the tests
#   vantrel_ensure_packages test    build + libfaketime, tzdata, the mail programs, the INN news
#                                   server, sshd, lintian, strace, clang for the fuzz targets and
#                                   clang-format for the layout check
#                                   (scripts/test, scripts/fuzz)
#   vantrel_ensure_packages bench   build + Google Benchmark, strace, GMime, INN and the
#                                   newsreaders tin and slrn it is timed against (scripts/bench)

# The programs need only these; pkg-config and the GnuTLS headers give them
# news over TLS.
vantrel_program_packages="cmake ninja-build g++ pkg-config libgnutls28-dev"
vantrel_build_packages="$vantrel_program_packages libgtest-dev libvterm-dev nano groff-base inetutils-telnet"
# The tests also hold the program's clock (libfaketime) in named zones (tzdata),
# and hand replies to the real mail programs: Taylor UUCP, postfix, and python3
# for the strict parse of a queued message. The samples of contrib/ run under
# systemd-socket-activate (systemd) and a private sshd (openssh-server, with
# the ssh client); the Debian package is built with dpkg-dev's tools and
# checked with lintian. strace shows the order in which a spooled reply is
# synced to disk; tin reads what the door posts to the private INN.
vantrel_test_packages="libfaketime tzdata uucp postfix python3 systemd openssh-server openssh-client dpkg-dev lintian strace tin"
vantrel_fuzz_packages="clang libclang-rt-14-dev clang-format"
vantrel_bench_packages="libbenchmark-dev strace libgmime-3.0-dev tin slrn"
# The news client is tested and timed against a private INN; openssl makes
# the certificates of its TLS port.
vantrel_news_server_packages="inn2 openssl"

vantrel_packages_for() {
  case "$1" in
    programs) echo "$vantrel_program_packages" ;;
    build) echo "$vantrel_build_packages" ;;
    test) echo "$vantrel_build_packages $vantrel_test_packages $vantrel_fuzz_packages $vantrel_news_server_packages" ;;
    bench) echo "$vantrel_build_packages $vantrel_bench_packages $vantrel_news_server_packages" ;;
    *) echo "$vantrel_build_packages $vantrel_test_packages $vantrel_fuzz_packages $vantrel_bench_packages $vantrel_news_server_packages" ;;
  esac
}

# inn2's postinst stops at once when the machine's host name has no domain
# part and inn.conf names none ("hostname does not resolve or domain not set
# in inn.conf"): innconfval then refuses to print any setting, the package is
# left half-configured, and every later apt-get run fails on it. Naming a
# domain in /etc/news/inn.conf (only when none is set) lets it finish. The
# tests never use this system INN; they start private ones.
vantrel_finish_inn() {
  dpkg-query -W -f='${Status}' inn2 2>/dev/null | grep -q "install ok installed" && return 0
  dpkg-query -W -f='${Status}' inn2 2>/dev/null | grep -q -E "unpacked|half-configured" || return 1
  if ! /usr/lib/news/bin/innconfval pathdb >/dev/null 2>&1 \
    && ! grep -q '^domain:' /etc/news/inn.conf; then
    echo "naming the domain localdomain in /etc/news/inn.conf, so that inn2 can be configured" >&2
    sed -i 's/^#domain:.*$/domain: localdomain/' /etc/news/inn.conf
    grep -q '^domain:' /etc/news/inn.conf || echo "domain: localdomain" >>/etc/news/inn.conf
  fi
  dpkg --configure inn2 >&2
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
    apt-get -o DPkg::Lock::Timeout=300 update -qq >&2
    # A half-configured inn2 from an earlier run is finished first; a fresh
    # one whose postinst stops is finished, and the rest installed, after.
    vantrel_finish_inn || true
    # shellcheck disable=SC2086
    if ! apt-get -o DPkg::Lock::Timeout=300 install -y -qq $missing >&2; then
      vantrel_finish_inn
      # shellcheck disable=SC2086
      apt-get -o DPkg::Lock::Timeout=300 install -y -qq $missing >&2
    fi
  else
    echo "vantrel needs these Debian packages, which are missing:$missing" >&2
    echo "install them with: sudo apt-get install$missing" >&2
    exit 1
  fi
}
