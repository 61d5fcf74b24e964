#!/usr/bin/env bash
# Runs the demo game in a window; when there is no display to open one on,
# headless with scripted clicks and keys, saving into a fresh folder that is
# removed afterwards (so every run is the same and the user's saves stay as
# they are), and says in a few lines what happened.
#   scripts/play.sh [BUILD] [--trace]   (make play TRACE=1)
set -euo pipefail
build=build
trace=()
for a in "$@"; do
    case "$a" in
        --trace) trace=(--trace) ;;
        *) build=$a ;;
    esac
done
here=$(cd "$(dirname "$0")/.." && pwd)
player="$build/apps/mivoplayer"
demo="$build/games/demo"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "Running the demo game: three left clicks on the room start its dialogue, and answering its last question ends it (or close the window)."
    exec "$player" "${trace[@]}" "$demo"
fi

saves=$(mktemp -d)
trap 'rm -rf "$saves"' EXIT
if [ ${#trace[@]} -eq 0 ]; then
    echo "No display: running the demo game headless with scripted clicks and keys (make play TRACE=1 shows every line the interpreter runs)."
else
    echo "No display: running the demo game headless with scripted clicks and keys, with the interpreter's trace."
fi
status=0
vars=$("$player" --headless "${trace[@]}" --savedir "$saves" --print-vars --input "$here/tests/e2e/demo_clicks.txt" "$demo") \
    || status=$?
if [ $status -ne 0 ]; then
    echo "The demo stopped with exit status $status."
    exit $status
fi
var() { printf '%s\n' "$vars" | awk -F'\t' -v n="$1" '$1 == n { print $2; found = 1 } END { if (!found) print "?" }'; }
echo "The demo ran to its end: the room clicked $(var clicks) times, its dialogue taken $(var talks) times" \
     "($(var readpages) pages shown at once as read before), the answer to its last question" \
     "\"$(var answer)\" (score $(var score)), then the curtain fell while the music faded."
echo "$(printf '%s\n' "$vars" | wc -l) game variables at the end; saved data went to a fresh folder, now removed."
