#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks that both programs, the
# manual pages, the guides and the samples land in the usual places, that the
# package-only files (compressed pages, copyright, changelog) stay out, and
# that the manual lints clean.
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
(cd "$source_dir/contrib" && find . -type f) | while read -r sample; do
  [ -e "$prefix/share/doc/vantrel/examples/$sample" ] || { echo "not installed: example $sample"; exit 1; }
done
ls "$prefix"/share/doc/vantrel/*.md >/dev/null 2>&1 || { echo "no guide installed"; exit 1; }
for file in share/man/man1/vantrel.1.gz share/doc/vantrel/copyright share/doc/vantrel/changelog.gz; do
  [ ! -e "$prefix/$file" ] || { echo "installed, though only the package should hold it: $file"; exit 1; }
done
warnings="$(groff -man -ww -z "$source_dir/man/vantrel.1" 2>&1)"
[ -z "$warnings" ] || { echo "groff warnings:"; echo "$warnings"; exit 1; }
echo "installed and linted"
