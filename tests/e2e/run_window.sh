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
grep -q $'^total\t50$' "$work/vars" && echo "ok   the scenario ran in the window" || { echo "FAIL vars"; cat "$work/vars"; fail=1; }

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
