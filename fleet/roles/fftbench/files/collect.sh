#!/bin/sh
# Puts a board's log, just fetched, in its place on the controller, never
# losing a run (the fleet role runs it on the controller):
#
#   collect.sh FOLDER PLAY [LOG]
#
# LOG is the log's name, FFT-tests.txt (the default) or FFT-soak.txt: both
# hold runs of the same form (a rule, a blank line, the program's title),
# kept by the same rules.  FOLDER is <fftbench_collect>/<board>; the
# fetched log is FOLDER/.incoming/LOG.  FOLDER/LOG is replaced only by a
# log that extends it (begins with all its bytes).  A log that does not
# (the board's log was reset, as by a reflashed card, or set back to an
# older copy) takes the place of the collected one, and what of the
# collected one it no longer holds stays beside it as
# FFT-tests.before-<UTC date and time>.txt (FFT-soak.before-... for the
# soak log): the whole log where the two differ from their first run,
# else the collected log from the first run in which they differ, so that
# no run is kept twice.  Each step is a
# rename within FOLDER, so an interruption leaves either the old or the new
# log in place.  The bytes that this collection adds (the whole first log,
# the extension, or the reset log's own runs) are written to
# PLAY/LOG, the log of this play's runs.
#
# Prints one word: collected (the first log), extended, unchanged or reset
# (followed by the name of the copy kept).  Fails with one line that says
# why.
set -u
folder=${1:?usage: collect.sh FOLDER PLAY [LOG]}
log=${3:-FFT-tests.txt}
new=${2:?usage: collect.sh FOLDER PLAY [LOG]}/$log
incoming="$folder/.incoming/$log"
current="$folder/$log"

fail() {
    echo "collect.sh: $folder: $*" >&2
    exit 1
}

# The new part, from byte offset FROM of FILE on.
keepNew() { # file from
    { mkdir -p "$(dirname "$new")" && tail -c +$(($2 + 1)) "$1" >"$new"; } ||
        fail "cannot write this play's part of the log to $new"
}

[ -f "$incoming" ] || fail "no fetched log $incoming"
if [ ! -e "$current" ]; then
    keepNew "$incoming" 0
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
    keepNew "$incoming" "$size"
    mv -f "$incoming" "$current" || fail "cannot move the fetched log into place"
    echo extended
    exit 0
fi

# The board's log no longer holds all that was collected.  The offset of
# the first byte in which they differ (or where the fetched one ends) ...
differ=$(LC_ALL=C cmp "$current" "$incoming" 2>&1 | sed -n 's/.* \(byte\|char\) \([0-9]*\).*/\2/p' | head -n 1)
case $(LC_ALL=C cmp "$current" "$incoming" 2>&1) in
*EOF*) ;;
*) differ=$((${differ:-1} - 1)) ;;
esac
# ... and the start of the run that holds it: a run begins with the rule,
# which it writes again before its header (the title two lines below, of
# each program " Velk FFT ...").
cut=$(LC_ALL=C awk -v differ="${differ:-0}" '
    function run(at) { if (at <= differ) last = at }
    BEGIN { last = 0; pending = -1; offset = 0 }
    {
        if (pending >= 0 && NR == pendingLine + 2) {
            if (index($0, " Velk FFT ") == 0)
                run(pending)
            pending = -1
        }
        if ($0 == " ###################################################") {
            if (pending >= 0)
                run(pending)
            pending = offset
            pendingLine = NR
        }
        offset += length($0) + 1
    }
    END { if (pending >= 0) run(pending); print last }' "$current") || fail "cannot read $current"

stamp=$(date -u +%Y%m%dT%H%M%SZ)
kept="$folder/${log%.txt}.before-$stamp.txt"
n=1
while [ -e "$kept" ] || [ -L "$kept" ]; do
    n=$((n + 1))
    kept="$folder/${log%.txt}.before-$stamp-$n.txt"
done
if [ "$cut" -eq 0 ]; then
    # A hard link first, so that FFT-tests.txt is never missing.
    error=$(ln "$current" "$kept" 2>&1) || fail "cannot keep the collected log as $kept: $error"
else
    error=$({ tail -c +$((cut + 1)) "$current" >"$kept.new" && mv -f "$kept.new" "$kept"; } 2>&1) ||
        fail "cannot keep the collected log's last runs as $kept: $error"
fi
keepNew "$incoming" "$cut"
mv -f "$incoming" "$current" || fail "cannot move the fetched log into place (the old one is also $kept)"
echo "reset ${kept##*/}"
