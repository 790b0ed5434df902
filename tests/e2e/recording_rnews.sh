#!/bin/sh
# A recording rnews for the private UUCP hub of the posting tests, run as
# "recording_rnews.sh <folder> <rnews's arguments>": what the hub's uuxqt
# hands rnews on standard input (a batch, "#! rnews <bytes>" and the article)
# is appended to <folder>/rnews, and the arguments, one run a line, to
# <folder>/rnews.runs.
out="$1"
shift
echo "$*" >> "$out/rnews.runs"
exec /bin/cat >> "$out/rnews"
