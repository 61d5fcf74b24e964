#!/bin/sh
# mivotool's archive commands and outputs as a person uses them: exit codes,
# checksums, and outputs that replace an old file by renaming, never by
# writing over it (a hard link to the old file keeps the old contents).
tool=$1
picture=$2
. "$(dirname "$0")/../checks.sh"

mkdir -p "$work/game/sub"
printf 'first page' > "$work/game/start.zsb"
printf 'second page of text' > "$work/game/sub/next.zsb"
"$tool" pack "$work/game" "$work/game.dat" || bad "pack"
[ "$("$tool" cat "$work/game.dat" 'sub\next.zsb')" = "second page of text" ] && ok "cat" || bad "cat"
"$tool" verify "$work/game.dat" > "$work/verify.txt" && grep -q "^2 entries, 0 damaged$" "$work/verify.txt" \
    && ok "verify: a good archive" || bad "verify: a good archive"

# One flipped bit in a stored entry's data: reported, exit 1; --force writes it.
cp "$work/game.dat" "$work/bad.dat"
size=$(stat -c %s "$work/bad.dat")
printf 'X' | dd of="$work/bad.dat" bs=1 seek=$((size - 2)) conv=notrunc 2> /dev/null
"$tool" verify "$work/bad.dat" > "$work/verify.txt"; rc=$?
[ $rc = 1 ] && grep -q "entry sub.next.zsb: checksum mismatch" "$work/verify.txt" && ok "verify: a damaged entry" \
    || bad "verify: a damaged entry (rc $rc)"
out=$("$tool" cat "$work/bad.dat" 'sub\next.zsb' 2> "$work/err"); rc=$?
[ $rc = 1 ] && [ -z "$out" ] && grep -q "checksum mismatch" "$work/err" && ok "cat: damaged data is not written" \
    || bad "cat: damaged entry (rc $rc, '$out')"
out=$("$tool" cat --force "$work/bad.dat" 'sub\next.zsb' 2> /dev/null); rc=$?
[ $rc = 1 ] && [ "$out" = "second page of teXt" ] && ok "cat --force writes it" || bad "cat --force (rc $rc, '$out')"
"$tool" unpack "$work/bad.dat" "$work/out" 2> "$work/err"; rc=$?
[ $rc = 1 ] && [ -f "$work/out/start.zsb" ] && [ ! -f "$work/out/sub/next.zsb" ] && ok "unpack: the rest is extracted" \
    || bad "unpack of a damaged archive (rc $rc)"

# Outputs replace the old file through a new one.
ln "$work/game.dat" "$work/old-link.dat"
"$tool" pack "$work/game" "$work/game.dat"
cmp -s "$work/game.dat" "$work/old-link.dat" && [ "$(stat -c %i "$work/game.dat")" != "$(stat -c %i "$work/old-link.dat")" ] \
    && ok "pack replaces the archive by renaming" || bad "pack wrote over the old archive"
for cmd in topng tovkx; do
    ext=png; [ $cmd = tovkx ] && ext=vkx
    "$tool" image $cmd "$picture" "$work/out.$ext" || bad "image $cmd"
    cp "$work/out.$ext" "$work/copy.$ext"
    ln "$work/out.$ext" "$work/link.$ext"
    "$tool" image $cmd "$picture" "$work/out.$ext"
    cmp -s "$work/link.$ext" "$work/copy.$ext" && [ "$(stat -c %i "$work/out.$ext")" != "$(stat -c %i "$work/link.$ext")" ] \
        && ok "image $cmd replaces its output by renaming" || bad "image $cmd wrote over its output"
done
ls -a "$work" | grep -q '\.tmp\|^\.out' && bad "temporary files left: $(ls -a "$work")"
exit $fail
