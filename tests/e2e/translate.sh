#!/usr/bin/env bash
# The round trip of docs/translating.md on the demo game: unpack, dump, edit
# (lines added and removed in its dialogue and its start page, a text
# translated), build, pack, play. The game must still reach its ending, and
# pages nobody edited must come out byte for byte as they went in.
set -u
player=$1
demo=$2
tool=$3
here=$(dirname "$0")
. "$here/../checks.sh"
export XDG_DATA_HOME=$work/data

# 1. Unpack, 2. dump.
"$tool" unpack "$demo/game.dat" "$work/game" > /dev/null || bad "unpack"
"$tool" page dump "$work/game" "$work/src" > /dev/null 2> "$work/dump.err" || { bad "page dump"; cat "$work/dump.err"; }
[ -s "$work/dump.err" ] && { bad "page dump: jumps it could not name"; cat "$work/dump.err"; }

# Unchanged sources build the very same pages.
cp -r "$work/game" "$work/same"
"$tool" page build "$work/src" "$work/same" > /dev/null || bad "page build of unchanged sources"
same=1
for f in "$work/game"/*.zsb; do cmp -s "$f" "$work/same/$(basename "$f")" || { same=0; echo "  differs: $f"; }; done
[ $same = 1 ] && ok "unchanged sources build the same bytes" || bad "unchanged sources build other bytes"

# 3. Edit, as a translator does with a text editor.
d=$work/src/dialogue.src
s=$work/src/start.src
grep -q '^Label name="begin" runon$' "$d" && grep -q '^Label name="finale" runon$' "$s" || bad "the dump's labels"
# Lines added before every label the other pages jump to (no jump runs
# them) and after it ...
sed -i 's/^Label name="begin" runon$/Comment text="translated"\nComment text="by the test"\n&\nVarNew name="notes" type=int value=0 scope=global runon\nCalc expr="notes = notes + 1" runon/' "$d"
sed -i 's/^Label name="finale" runon$/Comment text="translated"\nCalc expr="notes = notes + 7" runon\n&\nCalc expr="notes = notes + 100000" runon/' "$s"
# ... and between the dialogue's own labels and jumps,
sed -i 's/^Label name="again" runon$/&\nCalc expr="notes = notes + 1000" runon/' "$d"
sed -i 's/^Label name="end" runon$/Calc expr="notes = notes + 10000" runon\n&/' "$d"
# a line taken away (and said again further down, where it still comes first),
line=$(grep -m1 '^VarNew name="readpages"' "$d")
sed -i '/^VarNew name="readpages"/d' "$d"
sed -i "s/^VarNew name=\"talks\".*$/&\n${line//\\/\\\\}/" "$d"
# a text translated, and a line before the end.
sed -i 's/「やっと着いたね。/「We are finally here. /' "$d"
sed -i 's/^Terminate$/VarNew name="ended" type=bool value=TRUE scope=global runon\n&/' "$s"

# 4. Build, 5. pack.
"$tool" page build "$work/src" "$work/game" > /dev/null 2> "$work/build.err" || { bad "page build"; cat "$work/build.err"; }
mkdir -p "$work/translated"
"$tool" pack "$work/game" "$work/translated/game.dat" > /dev/null 2>&1 || bad "pack"
"$tool" page dump "$work/game/dialogue.zsb" | grep -q "We are finally here." && ok "the translated text is in the page" \
    || bad "the translated text is not in the page"

# 6. Play: the same clicks reach the same ending.
vars=$(timeout 120 "$player" --headless --print-vars --input "$here/demo_clicks.txt" "$work/translated" 2> "$work/play.err")
rc=$?
want=$'answer\tとてもきれいだった\nchoice\tquit\nended\tTRUE\nnotes\t112001\nreadpages\t6\nscore\t650\ntalks\t2'
got=$(printf '%s\n' "$vars" | grep -E $'^(answer|choice|ended|notes|readpages|score|talks)\t')
if [ $rc -eq 0 ] && [ "$got" = "$want" ]; then
    ok "the edited game reaches its ending: the dialogue twice, the last question answered, every added line run"
else
    bad "the edited game (exit $rc)"; echo "--- expected"; echo "$want"; echo "--- got"; echo "$got"; cat "$work/play.err"
fi

# A jump whose label is gone names the source line.
sed -i 's/^Label name="finale" runon$/Label name="finally" runon/' "$s"
"$tool" page build "$work/src" "$work/game" > /dev/null 2> "$work/err"; rc=$?
[ $rc = 1 ] && grep -q "dialogue.src:[0-9]*: no label finale in start.zsb" "$work/err" \
    && ok "a label that is gone is named with the line that jumps to it" || { bad "a lost label (exit $rc)"; cat "$work/err"; }
exit $fail
