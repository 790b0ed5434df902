#!/usr/bin/env bash
# The Debian package as a sysop meets it: `cpack -G DEB` from a build of its
# own, lintian without an error, exactly the files it should hold, `apt-get
# install ./vantrel_*.deb`, the installed vantrel-local on a copy of the demo
# site as far as its selection screen, and `apt-get remove vantrel` leaving
# none of its files. It installs and removes a package, so it runs as root
# only; otherwise it says why it is skipped.
#   tests/package_test.sh [BUILD_DIR]     default build-deb
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir="$(pwd)"
build="${1:-build-deb}"

if [ "$(id -u)" != 0 ]; then
  echo "package test skipped: it installs and removes the package, which needs root"
  exit 0
fi
# Several checkouts on one machine take turns: the package is system-wide.
exec 8>/tmp/vantrel-package-test.lock
flock -w 900 8 || { echo "package test: another run held the lock for 15 minutes"; exit 1; }
if dpkg-query -W -f='${Status}' vantrel 2>/dev/null | grep -q "ok installed"; then
  echo "package test: vantrel is installed on this machine already; remove it first" \
    "(apt-get remove vantrel), as the test installs and removes it"
  exit 1
fi

scratch="$(mktemp -d /tmp/vantrel-package-XXXXXX)"
installed=no
cleanup() {
  if [ "$installed" = yes ]; then
    apt-get -o DPkg::Lock::Timeout=300 remove -y -qq vantrel >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "package test: $*"; exit 1; }

echo "building the package in $build"
rm -rf "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DVANTREL_TESTS=OFF >/dev/null
ninja -C "$build" >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/vantrel_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no one vantrel_*.deb: ${debs[*]}"
deb="$(cd "$(dirname "${debs[0]}")" && pwd)/$(basename "${debs[0]}")"

# lintian: warnings are shown, an error fails the test.
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports an error"

# Both programs, the two manual pages, the guides (the README while there
# are none), the copyright file, the changelog and contrib/ as examples.
expected="$scratch/expected"
{
  echo ./usr/bin/vantrel
  echo ./usr/bin/vantrel-local
  echo ./usr/share/man/man1/vantrel.1.gz
  echo ./usr/share/man/man1/vantrel-local.1.gz
  echo ./usr/share/doc/vantrel/copyright
  echo ./usr/share/doc/vantrel/changelog.gz
  guides=""
  for guide in sysop-guide.md readers-guide.md; do
    if [ -f "docs/$guide" ]; then echo "./usr/share/doc/vantrel/$guide"; guides=yes; fi
  done
  [ -n "$guides" ] || echo ./usr/share/doc/vantrel/README.md
  (cd contrib && find . -type f | sed 's|^\./|./usr/share/doc/vantrel/examples/|')
} | sort >"$expected"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort >"$scratch/held"
if ! diff -u "$expected" "$scratch/held"; then fail "the package holds other files than these"; fi

echo "installing $deb"
export DEBIAN_FRONTEND=noninteractive
installed=yes
apt-get -o DPkg::Lock::Timeout=300 install -y -qq "$deb" >"$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log"; fail "apt-get install failed"; }
for file in /usr/bin/vantrel /usr/bin/vantrel-local /usr/share/man/man1/vantrel.1.gz \
  /usr/share/doc/vantrel/examples/systemd/vantrel.socket; do
  [ -e "$file" ] || fail "not installed: $file"
done

# The installed console program on a fresh copy of the demo site: the keys
# come through a FIFO, the Q only once the selection screen is there (a key
# typed while a group is read would end the reading first).
site="$scratch/site"
mkdir "$site"
cp -R demo/. "$site/"
demo/make-site "$site"
mkfifo "$scratch/keys"
env -u VANTREL_COM1 WAFFLE='c:\waffle\system\static' VANTREL_DRIVE_C="$site" EDITOR=true \
  /usr/bin/vantrel-local -u demo <"$scratch/keys" >"$scratch/screen" 2>&1 &
program=$!
exec 7>"$scratch/keys"
for _ in $(seq 300); do
  grep -q "through this group" "$scratch/screen" && break
  sleep 0.1
done
printf 'Q' >&7
status=0
wait "$program" || status=$?
exec 7>&-
grep -q "through this group" "$scratch/screen" ||
  { cat -v "$scratch/screen" | tail -20; fail "the installed vantrel-local showed no selection screen"; }
[ "$status" = 0 ] || fail "the installed vantrel-local ended with exit code $status"

echo "removing vantrel"
apt-get -o DPkg::Lock::Timeout=300 remove -y -qq vantrel >"$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log"; fail "apt-get remove failed"; }
installed=no
if dpkg-query -W -f='${Status}' vantrel 2>/dev/null | grep -q "ok installed"; then
  fail "vantrel is still installed after apt-get remove"
fi
while read -r file; do
  [ ! -e "${file#.}" ] || fail "left behind after apt-get remove: ${file#.}"
done <"$expected"
[ ! -e /usr/share/doc/vantrel ] || fail "left behind after apt-get remove: /usr/share/doc/vantrel"
echo "package built, linted, installed, run and removed: $(basename "$deb")"
