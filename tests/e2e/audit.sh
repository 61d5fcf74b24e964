#!/usr/bin/env bash
# mivotool audit on the demo (a golden file) and on a small game built here
# with things this player lacks or cannot find; mivoplayer --break on the demo
# (a golden file). MIVO_UPDATE_GOLDEN=1 rewrites the golden files, to be
# reviewed like code.
set -u
tool=$1
demo=$2
art=$3
player=$4
here=$(dirname "$0")
. "$here/../checks.sh"
# The player's saves stay in the scratch folder.
export XDG_DATA_HOME=$work/saves
golden() { # name file
    if [ -n "${MIVO_UPDATE_GOLDEN:-}" ]; then cp "$2" "$here/golden/$1"; fi
    if cmp -s "$2" "$here/golden/$1"; then
        ok "$1 matches its golden file"
    else
        bad "$1 differs from its golden file (run with MIVO_UPDATE_GOLDEN=1 and review the diff)"
        diff "$here/golden/$1" "$2" | head -40
    fi
}

# The demo: everything it uses is supported and found.
"$tool" audit --json "$demo" > "$work/demo_audit.json"; rc=$?
[ $rc = 0 ] && ok "demo audit: exit 0" || bad "demo audit: exit $rc, not 0"
golden demo_audit_json.txt "$work/demo_audit.json"
"$tool" audit "$demo/game.dat" > "$work/table.txt"; rc=$?
[ $rc = 0 ] && grep -q "^Everything this game uses is supported and found" "$work/table.txt" \
    && ok "demo audit of game.dat: the table says all is well" || { bad "demo audit table"; cat "$work/table.txt"; }

# A game with a kind of component no class answers (kind 1, LT_AUDIO, by
# CreateObject), a function without a handler, a picture named in another
# letter case (found: the player looks names up without regard to case), one
# that is not there, a damaged sound, and a face no one has.
src=$work/src
mkdir -p "$src/scenario" "$src/resources" "$work/pics"
cat > "$src/project.txt" <<'TXT'
version 116
name "audit"
screen 320 240
fullscreen 320 240
start_page "start.zsb"
TXT
cat > "$src/scenario/start.src" <<'TXT'
page version=116 result=int
ImgNew NAME="\"bg\"" SOURCE="\"BG.VKX\"" runon
ImgNew NAME="\"gone\"" SOURCE="\"nothere.vkx\"" runon
Sound NAME="\"s\"" SOURCE="\"broken.wav\"" runon
Calc expr="made = CreateObject(1, \"thing\")"
Calc expr="shot = SetWallPaper(\"bg.vkx\", 0)"
Caption NAME="\"a\"" TEXT="\"x\"" FONTNAME="\"ＭＳ ゴシック\"" runon
Caption NAME="\"b\"" TEXT="\"y\"" FONTNAME="\"No Such Face\"" runon
TXT
cp "$art/room.png" "$work/pics/bg.png"
printf 'RIFF\044\000\000\000WAVEfmt \020\000\000\000\377\377' > "$src/resources/broken.wav"
"$tool" game build "$src" "$work/game" --resources "$work/pics" > /dev/null 2>&1 \
    || { bad "the small game cannot be built"; exit 1; }
"$tool" audit --json "$work/game" > "$work/small.json"; rc=$?
[ $rc = 3 ] && ok "small game audit: exit 3" || bad "small game audit: exit $rc, not 3"
expect() { # what pattern
    grep -q -- "$2" "$work/small.json" && ok "$1" || { bad "$1"; cat "$work/small.json"; }
}
expect "kind 1 by CreateObject: not supported" '{"name": "LT_AUDIO", "count": 1, "first": "start.zsb:4", "supported": false}'
expect "a function without a handler" '{"name": "SetWallPaper", "count": 1, "first": "start.zsb:5", "supported": false}'
expect "CreateObject itself is supported" '{"name": "CreateObject", "count": 1, "first": "start.zsb:4", "supported": true}'
expect "a picture named in another case is found" '{"name": "BG.VKX", "format": "picture", "first": "start.zsb:1", "found": true, "readable": true'
expect "a missing picture is missing" '{"name": "nothere.vkx", "format": "picture", "first": "start.zsb:2", "found": false'
expect "a damaged sound is unreadable" '{"name": "broken.wav", "format": "sound", "first": "start.zsb:3", "found": true, "readable": false, "problem": "..*"}'
expect "an aliased face is there" '{"name": "ＭＳ ゴシック", "count": 1, "first": "start.zsb:6", "supported": true}'
expect "a face nowhere is not" '{"name": "No Such Face", "count": 1, "first": "start.zsb:7", "supported": false}'
expect "the kinds of the creating commands" '{"name": "LT_IMAGES", "count": 2, "first": "start.zsb:1", "supported": true}'
"$tool" audit "$work/game" > "$work/small.txt"
grep -q "LT_AUDIO .*NOT SUPPORTED" "$work/small.txt" && grep -q "nothere.vkx .*MISSING" "$work/small.txt" \
    && grep -q "broken.wav .*UNREADABLE" "$work/small.txt" \
    && ok "the table marks each" || { bad "the table"; cat "$work/small.txt"; }

# A game that cannot be read: exit 1, a message naming it.
mkdir "$work/empty"
"$tool" audit "$work/empty" > /dev/null 2> "$work/err"; rc=$?
[ $rc = 1 ] && grep -q "empty.*mivo.zpb" "$work/err" && ok "no game: exit 1 and says why" \
    || { bad "no game: exit $rc"; cat "$work/err"; }

# --break: the call stack and the variables where the run stops.
"$player" --headless --input "$here/demo_start.txt" --break square.zsb:3 "$demo" > "$work/demo_break.txt" 2> /dev/null; rc=$?
[ $rc = 0 ] && ok "--break: exit 0 at the break point" || bad "--break: exit $rc, not 0"
golden demo_break.txt "$work/demo_break.txt"
"$player" --headless --frames 5 --break start.zsb:999 "$demo" > /dev/null 2> "$work/err"; rc=$?
[ $rc = 4 ] && grep -q "without reaching start.zsb:999" "$work/err" \
    && ok "--break never reached: exit 4" || { bad "--break never reached: exit $rc"; cat "$work/err"; }
"$player" --headless --break start.zsb "$demo" > /dev/null 2>&1; rc=$?
[ $rc = 2 ] && ok "--break without a line: bad usage" || bad "--break without a line: exit $rc"
exit $fail
