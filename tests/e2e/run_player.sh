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
want=$'Visits\t1\nanswer\tとてもきれいだった\nchoice\tquit\nclicks\t3\nhearts\t100\ni\t11\nlit\t0\nmood\tfine!\nname\tユウ\nneedchoice\tFALSE\npagedone\tTRUE\npulses\t13\nreadpages\t6\nreturns\t0\nscore\t650\nsquares[0]\t49\ntalks\t2\ntextrate\t256\ntotal\t50'
ending=$(mktemp -d)
got=$(fresh --headless --print-vars --input "$here/demo_clicks.txt" --screenshot "$ending/end.png" "$demo" 2>/dev/null)
check "demo runs to its end: three left clicks, the dialogue twice (six pages read before), the first answer to the closing question" "$want" "$got"
# The game ends once the music has faded, so the curtain that falls meanwhile
# is down: the last picture is black.
if cmp -s "$ending/end.png" "$here/golden/ending_black.png"; then
    echo "ok   the curtain is down when the game ends (the music's fade was waited for)"
else
    echo "FAIL the game ended before its curtain was down (kept in /tmp/ending_end.png)"
    cp "$ending/end.png" /tmp/ending_end.png; fail=1
fi
rm -rf "$ending"

got=$(fresh --headless --print-vars --frames 1 "$demo" 2>/dev/null | grep '^total')
check "--frames stops early" $'total\t0' "$got"

trace=$(fresh --headless --trace --frames 1 "$demo" 2>&1 >/dev/null | head -1)
check "trace line" "00000010 : start.zsb(1)" "$trace"

empty=$(mktemp -d)
fresh --headless "$empty" > /dev/null 2> "$empty/err"; rc=$?
check "no project: exit 1" "1" "$rc"
grep -q "^mivoplayer: the game in $empty cannot start: mivo.zpb: the file is missing (ファイルがありません)" "$empty/err" \
    || { echo "FAIL no project message"; cat "$empty/err"; fail=1; }
grep -q "警告" "$empty/err" && { echo "FAIL a fatal error called a warning"; cat "$empty/err"; fail=1; }
grep -q "mivo.zpb is in none of the folder $empty/; no game.dat" "$empty/err" \
    && echo "ok   no project: the folder searched is named" || { echo "FAIL no project: folder"; cat "$empty/err"; fail=1; }
# Without an argument the current folder is taken for an installed game.
(cd "$empty" && "$player" --headless > /dev/null 2> "$empty/err2")
grep -q "no install.dat in $empty: .*mivoplayer FOLDER" "$empty/err2" \
    && echo "ok   no argument: says what it needs" || { echo "FAIL no argument"; cat "$empty/err2"; fail=1; }
rm -rf "$empty"

# make play without a display: a short account, not the interpreter's
# trace, and the same every time, for it saves into a fresh folder of its own.
build=$(cd "$(dirname "$player")/.." && pwd)
playrun() { (cd "$here/../.." && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$saves/play" bash scripts/play.sh "$build" 2>&1); }
first=$(playrun); second=$(playrun)
if [ "$(printf '%s\n' "$first" | wc -l)" -le 5 ] && printf '%s' "$first" | grep -q "The demo ran to its end" \
    && [ "$first" = "$second" ] && [ ! -e "$saves/play/mivoplayer" ]; then
    echo "ok   make play headless: a short account, the same each time, the user's saves untouched"
else
    echo "FAIL make play headless"; printf '%s\n' "$first" | head -20; ls -R "$saves/play" 2> /dev/null | head; fail=1
fi

fresh --bogus > /dev/null 2>&1; rc=$?
check "bad usage: exit 2" "2" "$rc"

# Arguments that name no game, and pictures that cannot be written: one
# message naming the path, exit 1, before the game starts (no variables are
# printed) and never a game run on another folder.
bad=$(mktemp -d)
echo "words" > "$bad/notes.txt"
badrun() { # name message-part args...
    local name=$1 says=$2; shift 2
    out=$(timeout 20 "$player" --headless --print-vars --frames 5 "$@" 2> "$bad/err"); rc=$?
    if [ $rc -eq 1 ] && [ -z "$out" ] && grep -qF -- "$says" "$bad/err"; then
        echo "ok   $name"
    else
        echo "FAIL $name (exit $rc)"; echo "$out" | head -3; cat "$bad/err"; fail=1
    fi
}
badrun "a folder that does not exist" "$bad/missing: no such folder or file" "$bad/missing"
badrun "a file that is no archive" "$bad/notes.txt: neither a game archive nor a program file" "$bad/notes.txt"
badrun "--screenshot into a file's place" "$bad/notes.txt/x.png: cannot be written" --screenshot "$bad/notes.txt/x.png" "$demo"
badrun "--screenshot-screen into a file's place" "$bad/notes.txt/x.png: cannot be written" \
    --screenshot-screen "$bad/notes.txt/x.png" "$demo"
badrun "--screenshot-every into a file" "$bad/notes.txt: cannot be written" --screenshot-every 2 "$bad/notes.txt" "$demo"
badrun "--audio-out into a file's place" "$bad/notes.txt/a.wav: cannot be written" --audio-out "$bad/notes.txt/a.wav" "$demo"
rm -rf "$bad"

work=$(mktemp -d)
# golden NAME INPUT FRAME: the demo's picture at a frame of a run scripted by
# INPUT ("-": none) against golden/NAME_frameFRAME.png. MIVO_UPDATE_GOLDEN=1
# writes new pictures instead.
golden() {
    local name=$1 input=$2 f=$3
    if [ -n "${MIVO_SANITIZED:-}" ] && { [ "$name" = movie ] || [ "$name" = places ]; }; then
        echo "skip $name picture at frame $f (not compared in the sanitized build)"; return
    fi
    local args=()
    if [ "$input" != "-" ]; then args=(--input "$here/$input"); fi
    fresh --headless --frames "$f" "${args[@]}" --screenshot "$work/$name$f.png" "$demo" 2>/dev/null
    if [ -n "${MIVO_UPDATE_GOLDEN:-}" ]; then cp "$work/$name$f.png" "$here/golden/${name}_frame$f.png"; fi
    if cmp -s "$work/$name$f.png" "$here/golden/${name}_frame$f.png"; then
        echo "ok   $name picture at frame $f"
    else
        echo "FAIL $name picture at frame $f differs from golden/${name}_frame$f.png (kept in /tmp/${name}_frame$f.png)"
        cp "$work/$name$f.png" "/tmp/${name}_frame$f.png"; fail=1
    fi
}
# The opening film over the room: the title sliding in under its band, the
# sparkle running along it and the arrow button bobbing, then the fade.
for f in 57 97 147 187; do golden opening demo_start.txt $f; done
# The title screen: at rest, the pointer over Start (lit, a sparkle), Start
# clicked (pressed, the sparkle of the click).
for f in 5 15 22; do golden title demo_start.txt $f; done
# The save screen over the room (six empty slots, the pointer over the
# first), then the load screen with the picture of the scene just saved.
for f in 100 143; do golden saves demo_save.txt $f; done
# The room: at rest, a button under the pointer and held down, the character
# brighter and darker, the curtain to the garden, the garden.
for f in 67 77 82 92 107 130 172; do golden demo demo_hover.txt $f; done
# To the garden and back twice: the circle back the first time, then the
# room turning over column by column into the garden, and the swirl through
# black (a grey picture of the game's) back.
for f in 197 244 254 312 332 352; do golden garden demo_garden.txt $f; done
# The garden's places: petals, the haze over the path and the lantern's fire;
# the pond lit under the pointer, then chosen with a click; the gate chosen
# with the keys.
for f in 207 237 277; do golden places demo_places.txt $f; done
# The movie played from the pinwheel: the dawn rising, zoomed over the whole
# screen, then skipped by a click (the room again once it has faded out);
# watched to its end, it goes by itself.
for f in 117 167 247; do golden movie demo_movie.txt $f; done
golden movie_end demo_movie_watch.txt 307
# The room left alone once the timer's first pulse has swelled the sunlight.
golden sunlight demo_start.txt 187
# The dialogue over the room: the first page half revealed (ruby), the second
# (a variable, a border, shadows), the pointer over a link of the choice, the
# history.
for f in 207 262 537 557; do golden dialogue demo_dialogue.txt $f; done
# The closing question: the title turned in its framed box, the score in
# picture digits, the menu in its frame of nine pictures with the pointer over
# an item, then scrolled by keys to Mio's checked pick, then her answer.
for f in 897 927 977; do golden closing demo_menu.txt $f; done
# The settings screen: the volume slider dragged and the music with it, the
# text faster, a round of luck lost (its heart pale, then drained); the name
# entry with an input method's composition; the dialogue calling the hero by
# the name typed.
for f in 347 405 552; do golden settings demo_settings.txt $f; done
got=$(fresh --headless --frames 505 --input "$here/demo_settings.txt" --print-vars "$demo" 2>/dev/null \
    | grep -E $'^(hearts|name|textrate)\t')
check "the settings and the name entry change the game's variables" $'hearts\t75\nname\tソラ\ntextrate\t192' "$got"
# Saved in one run, loaded in the next: at the same frame the screen and the
# game's variables are those of the run that saved ("Visits" counts runs).
# The saving run loads its save at once, as the next run does: a loaded game
# is not the one that went on unsaved (timers count their interval again
# from the load, trails are not kept), but two loads of one save are alike.
"$player" --headless --savedir "$work/saves" --frames 230 --input "$here/demo_save.txt" \
    --screenshot "$work/saved.png" --print-vars "$demo" 2>/dev/null | grep -v '^Visits' > "$work/saved.vars"
"$player" --headless --savedir "$work/saves" --frames 230 --input "$here/demo_load.txt" \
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
# The game's folder does as well as its game.dat.
got=$("$tool" save dump "$work/saves/save.dat" 1 "$demo" 2> "$work/dump.err" | grep -E $'^  lit\t'); rc=$?
check "mivotool save dump with the game's folder" $'  lit\t1' "$got"
[ -s "$work/dump.err" ] && { echo "FAIL save dump with the game's folder: errors"; cat "$work/dump.err"; fail=1; }
"$tool" save rm "$work/saves/save.dat" 1
got=$("$tool" save ls "$work/saves/save.dat")
check "mivotool save rm" $'slot\ttitle\tdate\tversion' "$got"
# Sound, headless: the virtual device is pulled by the game clock, so what
# the mixer makes is the same in every run, and as long as the game ran.
fresh --headless --frames 60 --audio-out "$work/a.wav" "$demo" > /dev/null 2>&1
fresh --headless --frames 60 --audio-out "$work/b.wav" "$demo" > /dev/null 2>&1
check "--audio-out: 960 ms of 44100 Hz 16-bit stereo" "169388" "$(stat -c %s "$work/a.wav")"
if cmp -s "$work/a.wav" "$work/b.wav"; then echo "ok   the same sound in every headless run"; else echo "FAIL two runs made different sound"; fail=1; fi
# Not silent: some sample pair differs from zero.
if od -An -v -tx1 -j 44 "$work/a.wav" | grep -q '[1-9a-f]'; then echo "ok   the demo is heard"; else echo "FAIL the demo is silent"; fail=1; fi

fresh --headless --frames 1 --trace-file "$work/dbglog.txt" "$demo" > /dev/null 2>&1
check "--trace-file" "00000010 : start.zsb(1)" "$(head -1 "$work/dbglog.txt")"

"$tool" cat "$demo/game.dat" theme.mid > "$work/theme.mid"
check "mivotool midi info" $'format\t1\ntracks\t4\ndivision\t480\nevents\t223\nlength_ms\t19200\ntempo\t0\t0\t600000' \
    "$("$tool" midi info "$work/theme.mid")"

check "mivotool midi render" "$work/theme.wav: 21300 ms" "$("$tool" midi render "$work/theme.mid" "$work/theme.wav" 2>&1)"
# A 30-byte song of 24 days (a tempo of 16.7 s a quarter, then 2^28 ticks):
# refused before anything is written; rendered with a limit that lets it, it
# leaves nothing behind when interrupted.
printf 'MThd\0\0\0\6\0\0\0\1\0\1MTrk\0\0\0\16\0\377\121\3\377\377\377\377\377\377\177\377\57\0' > "$work/long.mid"
"$tool" midi render "$work/long.mid" "$work/long.wav" > /dev/null 2> "$work/long.err"; rc=$?
check "mivotool midi render of a song past the limit: exit 1" "1" "$rc"
grep -q "long.mid: the song lasts 2147483 s, more than 3600 s; nothing is written" "$work/long.err" \
    && echo "ok   mivotool midi render: the limit is named" || { echo "FAIL render limit"; cat "$work/long.err"; fail=1; }
"$tool" midi render "$work/long.mid" "$work/long.wav" --max-seconds 1000000000 > /dev/null 2>&1 &
render=$!
for _ in $(seq 1 100); do ls "$work"/long.wav.tmp* > /dev/null 2>&1 && break; sleep 0.05; done
kill -INT $render; wait $render 2> /dev/null
check "mivotool midi render interrupted: nothing left" "" "$(ls "$work" | grep '^long.wav')"

# A sound that cannot be decoded: one line naming it, and the game goes on.
mkdir -p "$work/badsound/scenario" "$work/badsound/resources"
printf 'version 116\nname "bad"\nscreen 64 48\nfullscreen 64 48\nstart_page "start.zsb"\nvar int done 0\n' > "$work/badsound/project.txt"
printf 'page version=116 result=int\nSound NAME="\\"s\\"" SOURCE="\\"bad.ogg\\"" runon\nWait time=100\nCalc expr="done = 1"\n' \
    > "$work/badsound/scenario/start.src"
head -c 3000 /dev/urandom > "$work/badsound/resources/bad.ogg"
"$tool" game build "$work/badsound" "$work/badgame" > /dev/null
got=$(fresh --headless --print-vars "$work/badgame" 2> "$work/bad.err")
check "a damaged sound: the game goes on" $'done\t1' "$got"
check "a damaged sound: one line naming it" "1" "$(grep -c 'bad.ogg' "$work/bad.err")"
# Damaged or unusual projects and pages: messages name the file and what was found.
mkdir -p "$work/msg/scenario"
printf 'version 116\nname "m"\nscreen 64 48\nfullscreen 64 48\nstart_page "gone.zsb"\nvar int done 0\n' > "$work/msg/project.txt"
printf 'page version=116 result=int\nCalc expr="done = 1"\n' > "$work/msg/scenario/page.src"
"$tool" game build "$work/msg" "$work/msggame" > /dev/null
"$player" --headless "$work/msggame" > /dev/null 2> "$work/msg.err"
grep -q "no start page: mivo.zpb names gone.zsb as its start page, and no such page is in the game's data (スタートページがありません)" "$work/msg.err" \
    && echo "ok   missing start page named" || { echo "FAIL missing start page"; cat "$work/msg.err"; fail=1; }
sed -i 's/gone.zsb/page.zsb/' "$work/msg/project.txt"
"$tool" project build "$work/msg/project.txt" "$work/good.zpb"
cp "$work/good.zpb" "$work/msggame/mivo.zpb"
printf '\x75' | dd of="$work/msggame/mivo.zpb" conv=notrunc 2> /dev/null  # version 117
"$player" --headless "$work/msggame" > /dev/null 2> "$work/msg.err"
grep -q "mivo.zpb: project version 117 is newer than this player reads (versions up to 116); a newer player is needed (このバージョンには対応していません)" \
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

# A folder a game writes to is inside the game's folder, whatever folder the
# player was started from.
"$tool" game build "$here/writing" "$work/writer" > /dev/null
mkdir -p "$work/elsewhere"
printf 'one\r\n' > "$work/writer/who.txt"
got=$(cd "$work/elsewhere" && fresh --headless --print-vars "$work/writer" 2>/dev/null | grep '^wrote')
check "ExtractFile into a relative folder: written" $'wrote\tTRUE' "$got"
if [ -f "$work/writer/sub/notes.txt" ] && [ ! -e "$work/elsewhere/sub" ]; then
    echo "ok   ExtractFile into a relative folder: in the game's folder, not the current one"
else
    echo "FAIL ExtractFile into a relative folder landed elsewhere"; ls -R "$work/elsewhere" "$work/writer"; fail=1
fi

# Two games of one project name in two folders, saving in turn: each finds
# its own save, never the other's.
cp -r "$work/writer" "$work/writer2"
printf 'two\r\n' > "$work/writer2/who.txt"
"$player" --headless --print-vars "$work/writer2" > /dev/null 2> "$work/two.err"
got=$("$player" --headless --print-vars "$work/writer" 2>/dev/null | grep '^before')
check "one project name, two folders: the first keeps its save" $'before\tone' "$got"
got=$("$player" --headless --print-vars "$work/writer2" 2>/dev/null | grep '^before')
check "one project name, two folders: the second keeps its own" $'before\ttwo' "$got"
grep -q "which has the same project name; the saves of $work/writer2 are kept in" "$work/two.err" \
    && echo "ok   one project name, two folders: the second folder is told" || { echo "FAIL two folders: no word"; cat "$work/two.err"; fail=1; }
# A full disk (here: a limit on the size of files) while saving: the game
# learns the slot was not saved, and the exit status says so.
# (Output goes through a pipe, which the limit does not reach.)
full=$( (trap '' XFSZ; ulimit -f 0; exec "$player" --headless --print-vars --savedir "$work/full" "$work/writer" 2>&1)
        echo "status $?")
check "a full disk: the game's slot stays empty" $'after\t' "$(grep '^after' <<< "$full")"
check "a full disk: exit status 3" "status 3" "$(tail -1 <<< "$full")"
grep -q "The game could not be saved in slot 1: .*File too large" <<< "$full" \
    && echo "ok   a full disk: said" || { echo "FAIL a full disk: not said"; echo "$full"; fail=1; }

# A save folder in use by another player is not written by a second one.
"$tool" game build "$here/saving" "$work/saver" > /dev/null
"$player" --headless --savedir "$work/shared" "$work/saver" > /dev/null 2>&1 &
saver=$!
for _ in $(seq 1 100); do [ -e "$work/shared/save.dat" ] && break; sleep 0.1; done
"$player" --headless --savedir "$work/shared" "$work/writer" > /dev/null 2> "$work/shared.err"; rc=$?
kill $saver; wait $saver 2> /dev/null
check "a save folder in use: exit 1" "1" "$rc"
grep -q "$work/shared: another player is running with these saves" "$work/shared.err" \
    && echo "ok   a save folder in use: said" || { echo "FAIL a save folder in use"; cat "$work/shared.err"; fail=1; }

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
