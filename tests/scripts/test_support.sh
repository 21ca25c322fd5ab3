# What the script tests share, sourced by each: a scratch folder ($work)
# removed on exit, and fail, which counts a failed check and says what it
# was. `finish NAME` ends the test: 0 when nothing failed.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

finish() {
  if ((failures > 0)); then
    echo "$1: $failures check(s) failed"
    exit 1
  fi
  echo "$1: all checks passed"
  exit 0
}
