#!/bin/sh
# Puts a board's log, just fetched, in its place on the controller, never
# losing a run (fleet.yml runs it on the controller):
#
#   collect.sh FOLDER
#
# FOLDER is <fftbench_collect>/<board>; the fetched log is
# FOLDER/.incoming/FFT-tests.txt.  FOLDER/FFT-tests.txt is replaced only by
# a log that extends it (begins with all its bytes).  A log that does not
# (the board's log was reset, as by a reflashed card) takes the place of
# the collected one, which stays beside it as
# FFT-tests.before-<UTC date and time>.txt.  Each step is a rename within
# FOLDER, so an interruption leaves either the old or the new log in place.
# Prints one word: collected (the first log), extended, unchanged or reset
# (followed by the name of the copy kept).
set -u
folder=$1
incoming="$folder/.incoming/FFT-tests.txt"
current="$folder/FFT-tests.txt"

fail() {
    echo "collect.sh: $folder: $*" >&2
    exit 1
}

[ -f "$incoming" ] || fail "no fetched log $incoming"
if [ ! -e "$current" ]; then
    mv "$incoming" "$current" || fail "cannot move the fetched log into place"
    echo collected
    exit 0
fi
if cmp -s "$current" "$incoming"; then
    rm -f "$incoming"
    echo unchanged
    exit 0
fi
size=$(wc -c <"$current") || fail "cannot read $current"
if [ "$(wc -c <"$incoming")" -gt "$size" ] && cmp -s -n "$size" "$current" "$incoming"; then
    mv -f "$incoming" "$current" || fail "cannot move the fetched log into place"
    echo extended
    exit 0
fi
# The board's log no longer holds what was collected: keep both.
stamp=$(date -u +%Y%m%dT%H%M%SZ)
kept="$folder/FFT-tests.before-$stamp.txt"
n=1
while [ -e "$kept" ]; do
    n=$((n + 1))
    kept="$folder/FFT-tests.before-$stamp-$n.txt"
done
# A hard link first, so that FFT-tests.txt is never missing.
ln "$current" "$kept" || fail "cannot keep the collected log as $kept"
mv -f "$incoming" "$current" || fail "cannot move the fetched log into place (the old one is also $kept)"
echo "reset ${kept##*/}"
