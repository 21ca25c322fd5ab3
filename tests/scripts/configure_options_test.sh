#!/usr/bin/env bash
# Configures the tree with values the optional-dependency switches do not
# take and checks that each is refused at once, naming the switch and the
# value, instead of being read as AUTO.
#
#   tests/scripts/configure_options_test.sh SOURCE_FOLDER CMAKE
set -uo pipefail

source=${1:?source folder}
cmake=${2:-cmake}
source "$(dirname "$0")/test_support.sh"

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
    fail "LUMIVA_WITH_$name=$value was accepted"
  elif ! grep -q "LUMIVA_WITH_$name is AUTO, ON or OFF, not \"$value\"" "$work/log"; then
    fail "LUMIVA_WITH_$name=$value refused without saying why:" "$(cat "$work/log")"
  fi
done
finish configure_options_test
