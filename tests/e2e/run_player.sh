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
want=$'Visits\t1\nclicks\t3\ni\t11\nlit\t0\nmood\tfine!\npulses\t1\nsquares[0]\t49\ntotal\t50'
got=$("$player" --headless --print-vars --input "$here/demo_clicks.txt" "$demo" 2>/dev/null)
check "demo runs to its end, ended by three left clicks" "$want" "$got"

got=$("$player" --headless --print-vars --frames 1 "$demo" 2>/dev/null | grep '^total')
check "--frames stops early" $'total\t0' "$got"

trace=$("$player" --headless --trace --frames 1 "$demo" 2>&1 >/dev/null | head -1)
check "trace line" "00000010 : start.zsb(1)" "$trace"

empty=$(mktemp -d)
"$player" --headless "$empty" > /dev/null 2> "$empty/err"; rc=$?
check "no project: exit 1" "1" "$rc"
grep -q "mivo.zpb:ファイルがありません" "$empty/err" || { echo "FAIL no project message"; cat "$empty/err"; fail=1; }
grep -q "mivo.zpb is in none of the folder $empty/; no game.dat" "$empty/err" \
    && echo "ok   no project: the folder searched is named" || { echo "FAIL no project: folder"; cat "$empty/err"; fail=1; }
# Without an argument the current folder is taken for an installed game.
(cd "$empty" && "$player" --headless > /dev/null 2> "$empty/err2")
grep -q "no install.dat in $empty: .*mivoplayer FOLDER" "$empty/err2" \
    && echo "ok   no argument: says what it needs" || { echo "FAIL no argument"; cat "$empty/err2"; fail=1; }
rm -rf "$empty"

"$player" --bogus > /dev/null 2>&1; rc=$?
check "bad usage: exit 2" "2" "$rc"

work=$(mktemp -d)
# The demo at fixed frames: the room at rest, a button under the pointer and
# held down, the character brighter and darker, the curtain to the garden, the
# garden; and the room left alone once the timer's first pulse has swelled the
# sunlight in its window. MIVO_UPDATE_GOLDEN=1 writes new pictures instead.
golden() { # name frames player-arguments...
    local name=$1 f=$2
    shift 2
    "$player" --headless --frames "$f" "$@" --screenshot "$work/$name.png" "$demo" 2>/dev/null
    if [ -n "${MIVO_UPDATE_GOLDEN:-}" ]; then cp "$work/$name.png" "$here/golden/$name.png"; fi
    if cmp -s "$work/$name.png" "$here/golden/$name.png"; then
        echo "ok   demo picture $name"
    else
        echo "FAIL demo picture $name differs from golden/$name.png (kept in /tmp/$name.png)"
        cp "$work/$name.png" "/tmp/$name.png"; fail=1
    fi
}
for f in 20 30 35 45 60 83 125; do golden "demo_frame$f" "$f" --input "$here/demo_hover.txt"; done
golden demo_sunlight 140
# Sound, headless: the virtual device is pulled by the game clock, so what
# the mixer makes is the same in every run, and as long as the game ran.
"$player" --headless --frames 60 --audio-out "$work/a.wav" "$demo" > /dev/null 2>&1
"$player" --headless --frames 60 --audio-out "$work/b.wav" "$demo" > /dev/null 2>&1
check "--audio-out: 960 ms of 44100 Hz 16-bit stereo" "169388" "$(stat -c %s "$work/a.wav")"
if cmp -s "$work/a.wav" "$work/b.wav"; then echo "ok   the same sound in every headless run"; else echo "FAIL two runs made different sound"; fail=1; fi
# Not silent: some sample pair differs from zero.
if od -An -v -tx1 -j 44 "$work/a.wav" | grep -q '[1-9a-f]'; then echo "ok   the demo is heard"; else echo "FAIL the demo is silent"; fail=1; fi

"$player" --headless --frames 1 --trace-file "$work/dbglog.txt" "$demo" > /dev/null 2>&1
check "--trace-file" "00000010 : start.zsb(1)" "$(head -1 "$work/dbglog.txt")"

"$tool" cat "$demo/game.dat" theme.mid > "$work/theme.mid"
check "mivotool midi info" $'format\t1\ntracks\t4\ndivision\t480\nevents\t223\nlength_ms\t19200\ntempo\t0\t0\t600000' \
    "$("$tool" midi info "$work/theme.mid")"

check "mivotool midi render" "$work/theme.wav: 21300 ms" "$("$tool" midi render "$work/theme.mid" "$work/theme.wav" 2>&1)"

# A sound that cannot be decoded: one line naming it, and the game goes on.
mkdir -p "$work/badsound/scenario" "$work/badsound/resources"
printf 'version 116\nname "bad"\nscreen 64 48\nfullscreen 64 48\nstart_page "start.zsb"\nvar int done 0\n' > "$work/badsound/project.txt"
printf 'page version=116 result=int\nSound NAME="\\"s\\"" SOURCE="\\"bad.ogg\\"" runon\nWait time=100\nCalc expr="done = 1"\n' \
    > "$work/badsound/scenario/start.src"
head -c 3000 /dev/urandom > "$work/badsound/resources/bad.ogg"
"$tool" game build "$work/badsound" "$work/badgame" > /dev/null
got=$("$player" --headless --print-vars "$work/badgame" 2> "$work/bad.err")
check "a damaged sound: the game goes on" $'done\t1' "$got"
check "a damaged sound: one line naming it" "1" "$(grep -c 'bad.ogg' "$work/bad.err")"
# Damaged or unusual projects and pages: messages name the file and what was found.
mkdir -p "$work/msg/scenario"
printf 'version 116\nname "m"\nscreen 64 48\nfullscreen 64 48\nstart_page "gone.zsb"\nvar int done 0\n' > "$work/msg/project.txt"
printf 'page version=116 result=int\nCalc expr="done = 1"\n' > "$work/msg/scenario/page.src"
"$tool" game build "$work/msg" "$work/msggame" > /dev/null
"$player" --headless "$work/msggame" > /dev/null 2> "$work/msg.err"
grep -q "スタートページがありません (mivo.zpb names gone.zsb" "$work/msg.err" \
    && echo "ok   missing start page named" || { echo "FAIL missing start page"; cat "$work/msg.err"; fail=1; }
sed -i 's/gone.zsb/page.zsb/' "$work/msg/project.txt"
"$tool" project build "$work/msg/project.txt" "$work/good.zpb"
cp "$work/good.zpb" "$work/msggame/mivo.zpb"
printf '\x75' | dd of="$work/msggame/mivo.zpb" conv=notrunc 2> /dev/null  # version 117
"$player" --headless "$work/msggame" > /dev/null 2> "$work/msg.err"
grep -q "このバージョンには対応していません (mivo.zpb: project version 117; this player reads versions up to 116)" \
    "$work/msg.err" && echo "ok   too new a project: file and version" || { echo "FAIL project version"; cat "$work/msg.err"; fail=1; }
printf 'var int 9lives 0\n' >> "$work/msg/project.txt"
"$tool" project build "$work/msg/project.txt" "$work/msggame/mivo.zpb"
"$player" --headless "$work/msggame" > /dev/null 2> "$work/msg.err"
grep -q 'mivo.zpb: "9lives"' "$work/msg.err" && echo "ok   bad variable name: the file is named" \
    || { echo "FAIL bad variable name"; cat "$work/msg.err"; fail=1; }
cp "$work/good.zpb" "$work/msggame/mivo.zpb"
"$tool" cat "$work/msggame/game.dat" page.zsb > "$work/msggame/page.zsb"
printf '\xc8' | dd of="$work/msggame/page.zsb" conv=notrunc 2> /dev/null  # version 200
got=$("$player" --headless --trace --print-vars "$work/msggame" 2> "$work/msg.err")
check "a page newer than the player runs empty" $'done\t0' "$got"
check "a page newer than the player: one trace line" "1" "$(grep -c 'page.zsb: page version 200 is newer than 116' "$work/msg.err")"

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
