#!/usr/bin/env bash
# End-to-end checks of the mivoplayer program on real game folders.
set -u
player=$1
demo=$2
tool=$3
fail=0
check() { # name expected actual
    if [ "$2" != "$3" ]; then
        echo "FAIL $1"; echo "--- expected"; echo "$2"; echo "--- got"; echo "$3"; fail=1
    else
        echo "ok   $1"
    fi
}

here=$(dirname "$0")
# Every run starts without saved data: the demo keeps a status variable.
saves=$(mktemp -d)
export XDG_DATA_HOME=$saves
trap 'rm -rf "$saves"' EXIT
fresh() { rm -rf "$saves/mivoplayer"; "$player" "$@"; }
want=$'Visits\t1\nclicks\t3\ni\t11\nlit\t0\nmood\tfine!\nsquares[0]\t49\ntotal\t50'
got=$(fresh --headless --print-vars --input "$here/demo_clicks.txt" "$demo" 2>/dev/null)
check "demo runs to its end, ended by three left clicks" "$want" "$got"

got=$(fresh --headless --print-vars --frames 1 "$demo" 2>/dev/null | grep '^total')
check "--frames stops early" $'total\t0' "$got"

trace=$(fresh --headless --trace --frames 1 "$demo" 2>&1 >/dev/null | head -1)
check "trace line" "00000010 : start.zsb(1)" "$trace"

empty=$(mktemp -d)
fresh --headless "$empty" > /dev/null 2> "$empty/err"; rc=$?
check "no project: exit 1" "1" "$rc"
grep -q "mivo.zpb:ファイルがありません" "$empty/err" || { echo "FAIL no project message"; cat "$empty/err"; fail=1; }
rm -rf "$empty"

fresh --bogus > /dev/null 2>&1; rc=$?
check "bad usage: exit 2" "2" "$rc"

work=$(mktemp -d)
# The demo at fixed frames: the room at rest, a button under the pointer and
# held down, the character brighter and darker, the curtain to the garden, the
# garden. MIVO_UPDATE_GOLDEN=1 writes new pictures instead.
for f in 20 30 35 45 60 83 125; do
    fresh --headless --frames $f --input "$here/demo_hover.txt" --screenshot "$work/demo$f.png" "$demo" 2>/dev/null
    if [ -n "${MIVO_UPDATE_GOLDEN:-}" ]; then cp "$work/demo$f.png" "$here/golden/demo_frame$f.png"; fi
    if cmp -s "$work/demo$f.png" "$here/golden/demo_frame$f.png"; then
        echo "ok   demo picture at frame $f"
    else
        echo "FAIL demo picture at frame $f differs from golden/demo_frame$f.png (kept in /tmp/demo_frame$f.png)"
        cp "$work/demo$f.png" "/tmp/demo_frame$f.png"; fail=1
    fi
done
# Saved in one run, loaded in the next: at the same frame the screen and the
# game's variables are those of the run that saved ("Visits" counts runs).
"$player" --headless --savedir "$work/saves" --frames 150 --input "$here/demo_save.txt" \
    --screenshot "$work/saved.png" --print-vars "$demo" 2>/dev/null | grep -v '^Visits' > "$work/saved.vars"
"$player" --headless --savedir "$work/saves" --frames 150 --input "$here/demo_load.txt" \
    --screenshot "$work/loaded.png" --print-vars "$demo" 2>/dev/null | grep -v '^Visits' > "$work/loaded.vars"
check "a game saved in one run loads in the next: variables" "$(cat "$work/saved.vars")" "$(cat "$work/loaded.vars")"
grep -q $'^lit\t1$' "$work/loaded.vars" || { echo "FAIL the loaded game is not the saved one"; fail=1; }
if cmp -s "$work/saved.png" "$work/loaded.png"; then
    echo "ok   a game saved in one run loads in the next: screen"
else
    echo "FAIL the loaded screen differs (kept in /tmp/demo_saved.png, /tmp/demo_loaded.png)"
    cp "$work/saved.png" /tmp/demo_saved.png; cp "$work/loaded.png" /tmp/demo_loaded.png; fail=1
fi
got=$("$tool" save ls "$work/saves/save.dat" | cut -f1,2,4)
check "mivotool save ls" $'slot\ttitle\tversion\n1\tデモ\t141' "$got"
got=$("$tool" save dump "$work/saves/save.dat" 1 "$demo/game.dat" | grep -E $'^  (girl|save)\t|^  lit\t|^title ')
check "mivotool save dump" $'title デモ\n  girl\tLT_IMAGES\tin \\001BASE0\n  save\tLT_BUTTON\tin \\001BASE0\n  lit\t1' "$got"
"$tool" save rm "$work/saves/save.dat" 1
got=$("$tool" save ls "$work/saves/save.dat")
check "mivotool save rm" $'slot\ttitle\tdate\tversion' "$got"
. "$here/pacing.sh"
paced=$(rounds "$(fresh --headless --print-vars "$work/paced" 2>/dev/null)")
unpaced=$(rounds "$(fresh --headless --print-vars "$work/unpaced" 2>/dev/null)")
check "paced: one command per 16 ms frame" "2" "$paced"
if faster "$paced" "$unpaced"; then
    echo "ok   unpaced headless: $unpaced rounds against $paced paced in 64 ms of game time"
else
    echo "FAIL unpaced headless: $unpaced rounds against $paced paced"; fail=1
fi
rm -rf "$work"

exit $fail
