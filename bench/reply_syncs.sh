#!/usr/bin/env bash
# The syncs a reply put in the UUCP spool costs: runs the end-to-end test
# that spools a reply from the door and from the console
# (Reply.EmptyAnswerMailsTheAuthorThroughTheSmartHost, two replies a run)
# under strace, and counts the fsync calls on the sequence file, the job
# files, the outbox copy and their folders, with the time each takes (the
# median over all runs, so that a stall of the shared disk does not stand
# for the call). Several build trees (one before a change and one after)
# are run in turn, round by round, so that a disturbance touches each.
#
#   bench/reply_syncs.sh [--rounds N] BUILD_DIR...
set -euo pipefail
rounds=5
if [ "${1:-}" = --rounds ]; then rounds="$2"; shift 2; fi
[ $# -gt 0 ] || { echo "usage: $0 [--rounds N] BUILD_DIR..." >&2; exit 2; }
command -v strace >/dev/null || { echo "strace is not installed" >&2; exit 1; }
repeats=10
work="$(mktemp -d /tmp/vantrel-reply-syncs-XXXXXX)"
trap 'rm -rf "$work"' EXIT
for round in $(seq "$rounds"); do
  for i in $(seq $#); do
    tree="${!i}"
    strace -f -y -T -e trace=fsync -o "$work/trace" "$tree/e2e_tests" \
      --gtest_filter=Reply.EmptyAnswerMailsTheAuthorThroughTheSmartHost \
      --gtest_repeat="$repeats" >/dev/null 2>&1
    sed "s|^|$i |" "$work/trace" >>"$work/all"
  done
done
python3 - "$work/all" "$((rounds * repeats * 2))" "$@" <<'PY'
import re, statistics, sys
path, replies, trees = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
spooled = re.compile(r"/waffle/system(/\.seqf\.|$)|/spool/hub(/|$)|/spool/outbox(/|$)")
calls = {}
for line in open(path):
    m = re.search(r"^(\d+) .*fsync\(\d+<([^>]*)>\) = 0 <([0-9.]+)>", line)
    if not m or not spooled.search(m.group(2)):
        continue
    name = re.sub(r"^.*/vantrel-site-[^/]*/", "", m.group(2))
    name = re.sub(r"/\.([^/]*)\.[A-Za-z0-9]{6}$", r"/\1", name)
    calls.setdefault(int(m.group(1)), {}).setdefault(name, []).append(1000 * float(m.group(3)))
for i, tree in enumerate(trees, 1):
    files = calls.get(i, {})
    total = sum(len(v) for v in files.values()) / replies
    cost = sum(len(v) / replies * statistics.median(v) for v in files.values())
    print("%s: %g fsyncs per reply, %.2f ms in them (count times median per call)" % (tree, total, cost))
    for name, times in sorted(files.items()):
        print("  %-22s %g per reply, median %.3f ms" % (name, len(times) / replies, statistics.median(times)))
print("(%d replies a tree; strace's own cost is in the times)" % replies)
PY
