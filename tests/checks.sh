# Shared by the shell tests: a scratch folder removed at exit, and the
# "ok"/"FAIL" lines (a FAIL makes the test fail through $fail).
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ok() { echo "ok   $1"; }
bad() { echo "FAIL $1"; fail=1; }
