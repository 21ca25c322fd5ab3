#!/usr/bin/env bash
# Warnings stop only the project's own trees: a tree configured as a user
# or packager would (no option) compiles with -Wall -Wextra but without
# -Werror, one configured with LUMIVA_WARNINGS_AS_ERRORS=ON with it, and
# each tree make configures (plain, ASan, TSan) turns the option on.
#
#   tests/scripts/warning_flags_test.sh SOURCE_FOLDER CMAKE
set -uo pipefail

source=${1:?source folder}
cmake=${2:-cmake}
source "$(dirname "$0")/test_support.sh"

# The tree's compile commands (its files and the unity batches of them),
# one a line.
own_commands() {
  python3 -c 'import json, sys; print("\n".join(e["command"] for e in json.load(open(sys.argv[1]))))' \
    "$1/compile_commands.json"
}

# option value ("" for none) and whether -Werror is wanted
cases=(
  "- no"
  "ON yes"
)
for entry in "${cases[@]}"; do
  read -r value wanted <<<"$entry"
  tree="$work/tree-$value"
  option=()
  [[ "$value" == "-" ]] || option=("-DLUMIVA_WARNINGS_AS_ERRORS=$value")
  if ! "$cmake" -S "$source" -B "$tree" -G Ninja "${option[@]}" -DLUMIVA_BENCH=OFF \
    -DLUMIVA_WITH_SDL2=OFF -DLUMIVA_WITH_IRRLICHT=OFF -DLUMIVA_WITH_OSMESA=OFF >"$work/log" 2>&1; then
    cat "$work/log"
    fail "configuring with option '$value' failed"
    continue
  fi
  own_commands "$tree" >"$work/commands"
  total=$(wc -l <"$work/commands")
  ((total > 30)) || fail "option '$value': only $total compile commands of the project's files"
  without_warnings=$(grep -v -c -e "-Wall -Wextra" "$work/commands")
  ((without_warnings == 0)) || fail "option '$value': $without_warnings of $total files compile without -Wall -Wextra"
  with_werror=$(grep -c -e "-Werror\b" "$work/commands")
  if [[ "$wanted" == "yes" ]]; then
    ((with_werror == total)) || fail "option '$value': $((total - with_werror)) of $total files compile without -Werror"
  else
    ((with_werror == 0)) || fail "option '$value': $with_werror of $total files compile with -Werror"
  fi
done

# The trees of make test, as make would configure them.
for target in "$work/plain/build.ninja" "$work/asan/build.ninja" tsan-tree; do
  line=$(make -s -n -B -C "$source" BUILD="$work/plain" BUILD_ASAN="$work/asan" BUILD_TSAN="$work/tsan" "$target" \
    2>/dev/null | grep -e "cmake -S" | head -1)
  [[ "$line" == *"-DLUMIVA_WARNINGS_AS_ERRORS=ON"* ]] ||
    fail "make's $target does not configure with warnings as errors: $line"
done

finish warning_flags_test
