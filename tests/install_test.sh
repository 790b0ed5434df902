#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks that both programs and the
# manual pages land in the usual places, and that the manual lints clean.
set -euo pipefail
build="$1"
source_dir="$2"
prefix="$(mktemp -d /tmp/vantrel-install-XXXXXX)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/vantrel bin/vantrel-local share/man/man1/vantrel.1 share/man/man1/vantrel-local.1; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
[ -x "$prefix/bin/vantrel" ] && [ -x "$prefix/bin/vantrel-local" ]
warnings="$(groff -man -ww -z "$source_dir/man/vantrel.1" 2>&1)"
[ -z "$warnings" ] || { echo "groff warnings:"; echo "$warnings"; exit 1; }
echo "installed and linted"
