#!/bin/sh
# mivotool film: a film built from its text dumps back to that text and
# builds to the same bytes; info names the tracks; a file that is no film, a
# damaged film and a source with a mistake give exit 1 naming the file; bad
# usage gives exit 2.
set -e
tool="$1"; films="$2"; work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
"$tool" film build "$films/title.film" "$work/title.zmt"
"$tool" film dump "$work/title.zmt" "$work/title.txt"
"$tool" film build "$work/title.txt" "$work/again.zmt"
cmp "$work/title.zmt" "$work/again.zmt"
"$tool" film dump "$work/again.zmt" | cmp - "$work/title.txt"
"$tool" film info "$work/title.zmt" > "$work/info.txt"
head -1 "$work/info.txt" | grep -q "MivoCinema 109, 800 x 600, 150 frames (2.50 s), 8 tracks"
grep -q "^track 4	label	frames 40-109 (70)	continues 3	\"MivoPlayer デモ\"$" "$work/info.txt"
grep -q "^track 7	sound	frames 20-119 (100)	chime.wav$" "$work/info.txt"
set +e
"$tool" film info "$films/title.film" 2> "$work/err"; [ $? -eq 1 ] || exit 1
grep -q "title.film: not a keyframe film" "$work/err" || exit 1
head -c 60 "$work/title.zmt" > "$work/cut.zmt"
"$tool" film dump "$work/cut.zmt" 2> "$work/err"; [ $? -eq 1 ] || exit 1
grep -q "cut.zmt" "$work/err" || exit 1
printf 'film MivoCinema 109\ntrack box\n  colour 1\n' > "$work/bad.txt"
"$tool" film build "$work/bad.txt" "$work/bad.zmt" 2> "$work/err"; [ $? -eq 1 ] || exit 1
grep -q "bad.txt:3: colour is not a field" "$work/err" || exit 1
[ ! -e "$work/bad.zmt" ] || exit 1
printf 'film MivoCinema 109\ntrack box\n  previous 0\n' > "$work/circle.txt"
"$tool" film build "$work/circle.txt" "$work/circle.zmt" 2> "$work/err"; [ $? -eq 1 ] || exit 1
grep -q "circle" "$work/err" || exit 1
"$tool" film 2>/dev/null; [ $? -eq 2 ] || exit 1
"$tool" film play "$work/title.zmt" 2>/dev/null; [ $? -eq 2 ] || exit 1
exit 0
