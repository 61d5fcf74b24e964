#!/bin/sh
# mivotool wipe: frames of a kind by id, name and Japanese name agree; the
# first frame of a fade is A and P >= T gives B; the kind list has every
# kind; bad usage and bad files give exit codes 2 and 1.
set -e
tool="$1"; golden="$2"; work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
a="$golden/vusk_frame0.png"; b="$golden/vusk_frame1.png"
"$tool" wipe 1 "$a" "$b" 0 "$work/first.png"
"$tool" wipe WP_FADE "$a" "$b" 1000 "$work/last.png"
"$tool" image topng "$a" "$work/a.png"; "$tool" image topng "$b" "$work/b.png"
cmp "$work/first.png" "$work/a.png"
cmp "$work/last.png" "$work/b.png"
"$tool" wipe wp_blindh "$a" "$b" 400 "$work/n.png" --time 1000 --p0 8 --p1 3 --reverse
"$tool" wipe 2 "$a" "$b" 400 "$work/i.png" --p0 8 --p1 3 --reverse
"$tool" wipe ブラインド横 "$a" "$b" 400 "$work/j.png" --p0 8 --p1 3 --reverse
cmp "$work/n.png" "$work/i.png"
cmp "$work/n.png" "$work/j.png"
"$tool" wipe WP_MASKFADE "$a" "$b" 500 "$work/m.png" --mask "$golden/vusk_frame2.png"
"$tool" wipe WP_MASKFADE "$a" "$b" 500 "$work/u.png" --mask "$work/none.png" 2> "$work/err.txt"
grep -q 'none.png' "$work/err.txt"
[ "$("$tool" wipe --list | wc -l)" -eq 38 ]
"$tool" wipe --list | grep -q "^30	WP_ZOOMIN	ズームイン	0	0$"
set +e
"$tool" wipe 39 "$a" "$b" 0 "$work/x.png" 2>/dev/null; [ $? -eq 2 ] || exit 1
"$tool" wipe 1 "$a" "$b" 0 2>/dev/null; [ $? -eq 2 ] || exit 1
"$tool" wipe 1 "$a" "$b" 0 "$work/x.png" --time x 2>/dev/null; [ $? -eq 2 ] || exit 1
"$tool" wipe 1 "$work/none.png" "$b" 0 "$work/x.png" 2>/dev/null; [ $? -eq 1 ] || exit 1
"$tool" wipe 1 "$a" "$golden/sampler_32.png" 0 "$work/x.png" 2>/dev/null; [ $? -eq 1 ] || exit 1
exit 0
