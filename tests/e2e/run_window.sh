#!/usr/bin/env bash
# The player in a real window on a virtual X display: it opens, runs the demo
# and its window shows exactly the picture the headless player computes.
set -u
player=$1
demo=$2
tool=$3
here=$(dirname "$0")
if ! command -v Xvfb > /dev/null; then
    echo "Xvfb is not installed (scripts/deps.sh installs it)"; exit 1
fi
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
# No saved data of earlier runs: the demo keeps a status variable.
export XDG_DATA_HOME=$work/data
# A free display number.
for n in $(seq 90 140); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
Xvfb :$n -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
export DISPLAY=:$n

fail=0
# The demo animates by the game clock, which in a window is real time: the
# window is compared with the screen the same run computed.
DISPLAY=:$n timeout 60 "$player" --frames 60 --screenshot "$work/window.png" --screenshot-screen "$work/screen.png" \
    --print-vars "$demo" > "$work/vars" 2> "$work/err"
rc=$?
if [ $rc -ne 0 ]; then echo "FAIL the window run ended with $rc"; cat "$work/err"; fail=1; fi
if cmp -s "$work/window.png" "$work/screen.png"; then
    echo "ok   the window shows exactly the picture the player computed"
else
    echo "FAIL the window's picture differs from the computed screen"; fail=1
fi
# The scenario ran (its first page counts the visit) and waits at the title.
grep -q $'^Visits\t1$' "$work/vars" && echo "ok   the scenario ran in the window" || { echo "FAIL vars"; cat "$work/vars"; fail=1; }
# Without a sound card: the player's one line, not the sound library's search.
if grep -q "^ALSA lib" "$work/err"; then
    echo "FAIL the sound library's lines on stderr"; cat "$work/err"; fail=1
else
    echo "ok   no lines of the sound library on stderr"
fi

# As a user does it: the window is made larger and smaller again, then the
# toolbar's "終了" is clicked with no pointer motion after the click (as a
# touch tap or a tablet gives it) and the question answered with Enter. The
# window must show the whole picture after the resizes, and the click must
# be taken without waiting for the pointer to move.
if command -v xdotool > /dev/null; then
    "$player" --screenshot "$work/resized.png" --screenshot-screen "$work/resized-screen.png" "$demo" \
        > /dev/null 2> "$work/err2" &
    pid=$!
    win=$(timeout 20 xdotool search --sync --onlyvisible --name MivoPlayer | head -1)
    if [ -z "$win" ]; then
        echo "FAIL the window did not appear"; fail=1; kill $pid
    else
        sleep 0.5
        xdotool windowsize "$win" 1000 700; sleep 0.5
        xdotool windowsize "$win" 800 622; sleep 0.5
        # Full screen and back (F11), with no window manager to help.
        xdotool mousemove --window "$win" 400 300 key F11; sleep 1
        xdotool key F11; sleep 1
        xdotool mousemove --window "$win" 30 10 click 1; sleep 1
        xdotool key Return
        for _ in $(seq 100); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done
        if kill -0 $pid 2> /dev/null; then
            echo "FAIL the toolbar's click without a following motion was not taken"; fail=1
            kill $pid
        else
            echo "ok   the toolbar's click ended the game without a following motion"
        fi
        wait $pid
        if cmp -s "$work/resized.png" "$work/resized-screen.png"; then
            echo "ok   after resizing and full screen, the window shows the whole picture"
        else
            echo "FAIL after resizing and full screen, the window's picture differs from the computed screen"; fail=1
        fi
    fi
else
    echo "FAIL xdotool is not installed (scripts/deps.sh installs it)"; fail=1
fi

# Japanese typed into the demo's name entry through the window's real text
# input (xdotool types through the X keyboard, and the X input method makes
# the characters, as it commits an input method's text), taken with Enter,
# and read back from the game: the hero's name. The katakana get keys of
# their own first (bound on the fly, as xdotool otherwise does, the keymap
# can change back before the window reads the key), and the player runs in a
# UTF-8 locale, as on a desktop. Start on the title screen is at (400, 318)
# of the game, the name tag at (764, 132), the toolbar 22 pixels above them.
if command -v xdotool > /dev/null && command -v xkbcomp > /dev/null; then
    xkbcomp -xkb "$DISPLAY" "$work/keys.xkb" 2> /dev/null
    sed -i 's/key <FK21> {[^}]*}/key <FK21> { [ U30BD ] }/; s/key <FK22> {[^}]*}/key <FK22> { [ U30E9 ] }/' \
        "$work/keys.xkb"
    xkbcomp "$work/keys.xkb" "$DISPLAY" 2> /dev/null
    LC_ALL=C.UTF-8 "$player" --print-vars "$demo" > "$work/typed.vars" 2> "$work/err5" &
    pid=$!
    win=$(timeout 20 xdotool search --sync --onlyvisible --name MivoPlayer | head -1)
    if [ -z "$win" ]; then
        echo "FAIL the window did not appear for typing"; fail=1; kill $pid
    else
        sleep 1
        xdotool mousemove --window "$win" 400 340 click 1; sleep 2
        xdotool mousemove --window "$win" 764 154 click 1; sleep 1
        # The first key after the field takes the keyboard only wakes the
        # input method: a Shift goes first.
        xdotool key Shift_L; sleep 0.3
        xdotool type --delay 80 'ソラ'; sleep 0.5
        xdotool key Return; sleep 1
        xdotool mousemove --window "$win" 30 10 click 1; sleep 1
        xdotool key Return
        for _ in $(seq 100); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done
        kill $pid 2> /dev/null
        wait $pid
        if grep -q $'^name\tソラ$' "$work/typed.vars"; then
            echo "ok   Japanese typed into an edit through the window's text input reaches the game"
        else
            echo "FAIL the name typed into the window did not reach the game"; grep '^name' "$work/typed.vars"
            cat "$work/err5"; fail=1
        fi
    fi
else
    echo "FAIL xdotool or xkbcomp is not installed (scripts/deps.sh installs them)"; fail=1
fi

# A game that cannot start says why in a message box of its own (a player
# started from a desktop has no terminal), and on stderr; Enter closes it.
if command -v xdotool > /dev/null && command -v xwininfo > /dev/null; then
    mkdir -p "$work/nogame"
    "$player" "$work/nogame" > /dev/null 2> "$work/err3" &
    pid=$!
    box=
    for _ in $(seq 100); do
        box=$(xwininfo -root -tree | awk '/"MivoPlayer"/ {print $1; exit}')
        [ -n "$box" ] && break
        kill -0 $pid 2> /dev/null || break
        sleep 0.1
    done
    if [ -n "$box" ]; then
        echo "ok   a game that cannot start shows why in a message box"
        xdotool mousemove --window "$box" 10 10 key Return
    else
        echo "FAIL a game that cannot start shows no message box"; fail=1
    fi
    for _ in $(seq 50); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done
    kill $pid 2> /dev/null && { echo "FAIL the message box did not close with Enter"; fail=1; }
    wait $pid; rc=$?
    if [ $rc -eq 1 ] && grep -q "cannot start: mivo.zpb: the file is missing (ファイルがありません)" "$work/err3"; then
        echo "ok   ... and on stderr, with exit status 1"
    else
        echo "FAIL start failure: exit $rc"; cat "$work/err3"; fail=1
    fi
fi

# An unpaced game runs its commands back to back in the window too.
. "$here/pacing.sh"
paced=$(rounds "$(timeout 60 "$player" --print-vars "$work/paced" 2>/dev/null)")
unpaced=$(rounds "$(timeout 60 "$player" --print-vars "$work/unpaced" 2>/dev/null)")
if faster "$paced" "$unpaced"; then
    echo "ok   unpaced window: $unpaced rounds against $paced paced in 64 ms of game time"
else
    echo "FAIL unpaced window: $unpaced rounds against $paced paced"; fail=1
fi
exit $fail
