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
want=$'Visits\t1\nchoice\tquit\nclicks\t3\ni\t11\nmood\tfine!\nname\tユウ\nneedchoice\tFALSE\npagedone\tTRUE\npresses\t2\nreadpages\t6\nsquares[0]\t49\ntalks\t2\ntotal\t50'
got=$("$player" --headless --print-vars --input "$here/demo_clicks.txt" "$demo" 2>/dev/null)
check "demo runs to its end: three left clicks, then the dialogue twice (six pages read before)" "$want" "$got"

got=$("$player" --headless --print-vars --frames 1 "$demo" 2>/dev/null | grep '^total')
check "--frames stops early" $'total\t0' "$got"

trace=$("$player" --headless --trace --frames 1 "$demo" 2>&1 >/dev/null | head -1)
check "trace line" "00000010 : start.zsb(1)" "$trace"

empty=$(mktemp -d)
"$player" --headless "$empty" > /dev/null 2> "$empty/err"; rc=$?
check "no project: exit 1" "1" "$rc"
grep -q "mivo.zpb:ファイルがありません" "$empty/err" || { echo "FAIL no project message"; cat "$empty/err"; fail=1; }
rm -rf "$empty"

"$player" --bogus > /dev/null 2>&1; rc=$?
check "bad usage: exit 2" "2" "$rc"

work=$(mktemp -d)
# golden NAME INPUT FRAME: the demo's picture at a frame of a scripted run
# against golden/NAME_frameFRAME.png. MIVO_UPDATE_GOLDEN=1 writes new
# pictures instead.
golden() {
    local name=$1 input=$2 f=$3
    "$player" --headless --frames "$f" --input "$here/$input" --screenshot "$work/$name$f.png" "$demo" 2>/dev/null
    if [ -n "${MIVO_UPDATE_GOLDEN:-}" ]; then cp "$work/$name$f.png" "$here/golden/${name}_frame$f.png"; fi
    if cmp -s "$work/$name$f.png" "$here/golden/${name}_frame$f.png"; then
        echo "ok   $name picture at frame $f"
    else
        echo "FAIL $name picture at frame $f differs from golden/${name}_frame$f.png (kept in /tmp/${name}_frame$f.png)"
        cp "$work/$name$f.png" "/tmp/${name}_frame$f.png"; fail=1
    fi
}
# The demo's scene: at rest, a button under the pointer, the button held down.
for f in 20 30 40; do golden demo demo_hover.txt $f; done
# The dialogue: the first page half revealed (ruby), the second (a variable,
# a border, shadows), the pointer over a link of the choice, the history.
for f in 160 215 490 510; do golden dialogue demo_dialogue.txt $f; done
. "$here/pacing.sh"
paced=$(rounds "$("$player" --headless --print-vars "$work/paced" 2>/dev/null)")
unpaced=$(rounds "$("$player" --headless --print-vars "$work/unpaced" 2>/dev/null)")
check "paced: one command per 16 ms frame" "2" "$paced"
if faster "$paced" "$unpaced"; then
    echo "ok   unpaced headless: $unpaced rounds against $paced paced in 64 ms of game time"
else
    echo "FAIL unpaced headless: $unpaced rounds against $paced paced"; fail=1
fi
rm -rf "$work"

exit $fail
