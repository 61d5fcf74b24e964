#!/usr/bin/env bash
# The player is killed (SIGKILL) at random moments while it saves in a loop,
# 50 times: every time save.dat is afterwards either the old file or the new
# one, whole, and the game saved in it loads.
set -u
player=$1
tool=$2
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" game build "$here/saving" "$work/game" > /dev/null || { echo "FAIL game build"; exit 1; }
saves="$work/saves"
fail=0
RANDOM=17  # the same moments every run
last=""
for i in $(seq 1 50); do
    "$player" --headless --savedir "$saves" "$work/game" > /dev/null 2> "$work/err" &
    pid=$!
    # Somewhere between 20 and 400 ms into the run.
    sleep "0.$(printf '%03d' $(( 20 + RANDOM % 380 )))"
    kill -KILL $pid 2> /dev/null
    wait $pid 2> /dev/null
    if [ ! -e "$saves/save.dat" ]; then
        [ -z "$last" ] || { echo "FAIL round $i: save.dat is gone"; fail=1; }
        continue
    fi
    # Whole: the archive and every entry read without complaint, and slot 1
    # loads to its end.
    if ! "$tool" save ls "$saves/save.dat" > "$work/ls" 2> "$work/lserr" || [ -s "$work/lserr" ]; then
        echo "FAIL round $i: save.dat does not read"; cat "$work/lserr"; fail=1; continue
    fi
    if ! "$tool" save dump "$saves/save.dat" 1 "$work/game/game.dat" > "$work/dump" 2> "$work/dumperr"; then
        echo "FAIL round $i: slot 1 does not load"; cat "$work/dumperr"; fail=1; continue
    fi
    # The title of a whole save is the count of saves of its run.
    last=$(awk -F'\t' '$1 == "1" { print $2 }' "$work/ls")
    [ -n "$last" ] && [ "$last" -ge 1 ] || { echo "FAIL round $i: slot 1 has no title"; fail=1; }
    # Temporary files of writes cut short do not pile up.
    stray=$(find "$saves" -name '.save.dat.*' | wc -l)
    [ "$stray" -le 1 ] || { echo "FAIL round $i: $stray temporary files left"; fail=1; }
done
[ -n "$last" ] || { echo "FAIL no save was ever made"; fail=1; }
[ $fail -eq 0 ] && echo "ok   50 kills while saving: save.dat always whole (last save $last)"
exit $fail
