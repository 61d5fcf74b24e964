# Builds the unpaced test game and a paced copy of it into $work; sourced by
# the end-to-end scripts (needs $tool, $here and $work).
cp -r "$here/unpaced" "$work/paced-src"
sed -i 's/^frame_pacing 0/frame_pacing 1/' "$work/paced-src/project.txt"
"$tool" game build "$here/unpaced" "$work/unpaced" > /dev/null
"$tool" game build "$work/paced-src" "$work/paced" > /dev/null
# rounds NAME OUTPUT: the loop count a run printed
rounds() { echo "$1" | awk -F'\t' '$1 == "n" { print $2 }'; }
# faster PACED UNPACED: the unpaced game ran at least 100 times the rounds
faster() { [ -n "$1" ] && [ -n "$2" ] && [ "$2" -ge $(( $1 * 100 )) ] && [ "$1" -ge 1 ]; }
