#!/usr/bin/env bash
# Configures the tree with values the optional-dependency switches do not
# take and checks that each is refused at once, naming the switch and the
# value, instead of being read as AUTO.
#
#   tests/scripts/configure_options_test.sh SOURCE_FOLDER CMAKE
set -uo pipefail

source=${1:?source folder}
cmake=${2:-cmake}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# switch value
cases=(
  "SDL2 MAYBE"
  "IRRLICHT on"
  "OSMESA 1"
  "SDL2 AUTOMATIC"
)
for entry in "${cases[@]}"; do
  read -r name value <<<"$entry"
  tree="$work/$name-$value"
  if "$cmake" -S "$source" -B "$tree" "-DLUMIVA_WITH_$name=$value" >"$work/log" 2>&1; then
    echo "FAILED: LUMIVA_WITH_$name=$value was accepted"
    failures=$((failures + 1))
  elif ! grep -q "LUMIVA_WITH_$name is AUTO, ON or OFF, not \"$value\"" "$work/log"; then
    echo "FAILED: LUMIVA_WITH_$name=$value refused without saying why:"
    cat "$work/log"
    failures=$((failures + 1))
  fi
done
((failures == 0)) && echo "configure_options_test: ${#cases[@]} cases passed"
exit $((failures != 0))
