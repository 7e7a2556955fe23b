#!/bin/sh
# Takes the collect folder for this play (the fleet role runs it on the
# controller at the start):
#
#   lock.sh FOLDER
#
# Holds an exclusive lock (flock) on FOLDER/.lock for as long as the
# ansible-playbook that runs it lives, so that two plays never collect into
# one folder at once: the second is refused at its start, with the first
# one's process and start named.  Then empties FOLDER/.play, where this
# play's part of each board's log is gathered.  Fails with one line that
# says why.
set -u
folder=${1:?usage: lock.sh FOLDER}

fail() {
    echo "lock.sh: $*" >&2
    exit 1
}

# The ansible-playbook among this process's ancestors: the first of them
# (its workers, which run the tasks, are copies of it).
play=""
process=$$
while [ "$process" -gt 1 ]; do
    process=$(sed 's/^.*) //' "/proc/$process/stat" 2>/dev/null | cut -d' ' -f2)
    [ -n "$process" ] || break
    ! tr '\0' '\n' <"/proc/$process/cmdline" 2>/dev/null | head -n 2 | grep -q '\(^\|/\)ansible-playbook$' ||
        play=$process
done
[ -n "$play" ] || fail "no ansible-playbook among the processes that started lock.sh"

mkdir -p "$folder" || fail "cannot create the collect folder $folder"
exec 9>>"$folder/.lock" || fail "cannot open $folder/.lock"
owner=$(cat "$folder/.lock.owner" 2>/dev/null)
held=$(echo "$owner" | sed -n 's/^ansible-playbook process \([0-9]*\),.*/\1/p')
# A play that has just ended leaves its lock for up to a second.
if ! flock -n 9 && { kill -0 "${held:-0}" 2>/dev/null || ! flock -w 10 9; }; then
    fail "another play collects into $folder (${owner:-its process unknown}): wait until it ends, or give this one another fftbench_collect"
fi
echo "ansible-playbook process $play, since $(date -u '+%Y-%m-%d %H:%M:%S UTC')" >"$folder/.lock.owner" ||
    fail "cannot write $folder/.lock.owner"
rm -rf "$folder/.play" || fail "cannot empty $folder/.play"
# The lock stays with this child, which ends when the play does.
# shellcheck disable=SC2016 # the inner shell's words
setsid sh -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done' sh "$play" </dev/null >/dev/null 2>&1 &
echo "locked by process $play"
