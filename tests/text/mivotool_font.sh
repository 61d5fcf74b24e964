#!/bin/sh
# mivotool font: a pixel font built from the standard Gothic face holds the
# characters asked for, is described by info and drawn by show; a damaged
# file and bad usage give exit codes 1 and 2.
set -e
tool="$1"; work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
printf 'あいう漢字\nLatin Ag\n' > "$work/chars.txt"
"$tool" font build "ＭＳ ゴシック" 18 "$work/g.zft" --chars "$work/chars.txt" --name "Pixel Gothic" --bold \
  | grep -q '13 glyphs of 13 characters'
"$tool" font info "$work/g.zft" | grep -q '^face "Pixel Gothic", size 18, bold, listed$'
"$tool" font info "$work/g.zft" --glyphs | grep -q '0x8ABF 漢'
"$tool" font show "$work/g.zft" 'あい\nAg' "$work/g.png" --border 1 --shadow 2
head -c 8 "$work/g.png" | od -An -c | grep -q 'P   N   G'
"$tool" font show "$work/g.zft" 'あ雨' "$work/h.png" 2>&1 | grep -q 'lacks 雨'
head -c 100 "$work/g.zft" > "$work/bad.zft"
set +e
"$tool" font info "$work/bad.zft" 2>"$work/err"; [ $? -eq 1 ] || exit 1
grep -q 'フォントファイルが破壊されています' "$work/err" || exit 1
"$tool" font build "ＭＳ ゴシック" 0 "$work/x.zft" 2>/dev/null; [ $? -eq 2 ] || exit 1
"$tool" font build "No Such Face" 16 "$work/x.zft" 2>/dev/null; [ $? -eq 1 ] || exit 1
"$tool" font 2>/dev/null; [ $? -eq 2 ] || exit 1
exit 0
