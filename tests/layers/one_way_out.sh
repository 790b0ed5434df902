#!/usr/bin/env bash
# The one way out: only platform/fatal.cpp ends the program (exit, _exit,
# _Exit, quick_exit, abort), so that every end flushes the output and puts
# the terminal back. A forked child that cannot exec
# (platform/child_process.cpp, exit code 127) is the one other. Every other
# call in a product source is listed and the check fails.
set -euo pipefail
source_dir="$1"
cd "$source_dir"
ending='(^|[^A-Za-z0-9_])(std::|::)?(exit|_exit|_Exit|quick_exit|abort)[[:space:]]*\('
faults="$(find src -name '*.cpp' -o -name '*.h' | grep -v '_test\.cpp$' | grep -vx 'src/platform/fatal\.cpp' |
  sort | xargs grep -nE "$ending" |
  sed -E 's#[[:space:]]*//.*$##' | grep -E "$ending" |
  grep -vE '^src/platform/child_process\.cpp:[0-9]+:[[:space:]]*::_exit\(127\)' || true)"
if [ -n "$faults" ]; then
  echo "the program ends only through platform/fatal.h:"
  echo "$faults"
  exit 1
fi
