# Sourced by the shell tests: a scratch folder, $work, removed on every way
# out; fail MESSAGE counts a failure and says it; finish SUMMARY ends the
# test, failed when anything failed. The test names its scratch folder in
# check_name before sourcing this.
work=$(mktemp -d "${TMPDIR:-/tmp}/vorlan-${check_name:-test}.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    failures=$((failures + 1))
    echo "FAIL $1"
}
finish() {
    [ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
    echo "ok   $1"
}
