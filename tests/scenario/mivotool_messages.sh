#!/bin/sh
# mivotool on files that are not what a command reads, and its help, as the
# README promises: a message naming the file, exit status 1 (2 for bad
# usage), nothing written and nothing changed.
tool=$1
. "$(dirname "$0")/../checks.sh"
# refused NAME MESSAGE COMMAND...: exit 1, nothing on stdout, the message on stderr
refused() {
    name=$1; says=$2; shift 2
    out=$("$@" 2> "$work/err"); rc=$?
    if [ $rc = 1 ] && [ -z "$out" ] && grep -qF -- "$says" "$work/err"; then ok "$name"; else
        bad "$name (exit $rc)"; echo "$out" | head -3; cat "$work/err"; fi
}

head -c 3000 "$tool" > "$work/random.bin"
cp "$work/random.bin" "$work/before.bin"
printf 'MThd' > "$work/short.mid"
refused "page dump of a file that is no page" "random.bin: not a scenario page" "$tool" page dump "$work/random.bin"
printf 'Comment text="x"\n' > "$work/p.src"
"$tool" page build "$work/p.src" "$work/p.zsb" || bad "page build"
cp "$work/p.zsb" "$work/long.zsb"; printf 'more' >> "$work/long.zsb"
refused "page dump of a page with bytes after it" "long.zsb: not a scenario page, or a damaged one: 4 bytes after" \
    "$tool" page dump "$work/long.zsb"
refused "midi info of a file that is no MIDI file" "random.bin: not a MIDI file" "$tool" midi info "$work/random.bin"
refused "midi info of a cut MIDI file" "short.mid: damaged MIDI data" "$tool" midi info "$work/short.mid"
refused "midi render of a file that is no MIDI file" "random.bin: not a MIDI file" \
    "$tool" midi render "$work/random.bin" "$work/out.wav"
[ -e "$work/out.wav" ] && bad "midi render wrote a file"
refused "save ls of a file that is no save file" "random.bin: not a save file, or a damaged one" \
    "$tool" save ls "$work/random.bin"
refused "save dump of a file that is no save file" "random.bin: not a save file" \
    "$tool" save dump "$work/random.bin" 1
cmp -s "$work/random.bin" "$work/before.bin" && [ -z "$(ls "$work" | grep damaged)" ] \
    && ok "... and the file is left as it was" || bad "the file was changed or copied aside"
printf 'TextIns text="caf\303\251"\n' > "$work/u.src"
refused "page build of a character CP932 cannot spell" 'u.src:1: "café" has a character that CP932 cannot spell: é' \
    "$tool" page build "$work/u.src" "$work/u.zsb"
[ -e "$work/u.zsb" ] && bad "page build wrote a page with '?'"
refused "messages in English with the Japanese beside them" "syntax error (構文エラー)" \
    sh -c "printf 'Calc expr=\"a = (\"\n' > '$work/s.src'; '$tool' page build '$work/s.src' '$work/s.zsb'"

# Help and version.
"$tool" --version | grep -q '^mivotool [0-9]' && ok "--version" || bad "--version"
[ "$("$tool" help page)" = "$("$tool" page --help)" ] && "$tool" help page | grep -q "Anchor" && ok "help CMD" \
    || bad "help CMD"
"$tool" help nosuch > /dev/null 2>&1; [ $? = 2 ] && ok "help of no command: exit 2" || bad "help nosuch"
for c in midi sound page game; do
    "$tool" help $c | grep -q 'src/\|\.hpp' && bad "help $c points at the sources"
done
"$tool" help sound | grep -q "tone at=MS" && ok "the sound help states the format" || bad "sound help"
exit $fail
