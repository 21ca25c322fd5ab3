#!/usr/bin/env bash
# Runs every fuzz target for a given time, several at once, and fails when
# any of them finds a crash, a leak, undefined behaviour or a hang.
#
#   fuzz/run.sh BUILD_FOLDER SECONDS [TARGET...]
#
# Seeds are written fresh into BUILD_FOLDER/fuzz/seeds; what the fuzzer
# learns is kept in BUILD_FOLDER/fuzz/corpus/<target> for the next run.
# Findings land in BUILD_FOLDER/fuzz/findings, logs in BUILD_FOLDER/fuzz/logs,
# and one line per target in BUILD_FOLDER/fuzz/summary.txt. At the end the
# run prints the rows of docs/reliability.md's fuzzing table with its own figures
# (seconds run, inputs run), the "reads" column taken from that table; a
# target that found something says so in place of its seconds.
set -euo pipefail

build=${1:?build folder}
seconds=${2:?seconds per target}
shift 2
jobs=${FUZZ_JOBS:-$(nproc)}

work="$build/fuzz"
rm -rf "$work/findings"
mkdir -p "$work/corpus" "$work/findings" "$work/logs"
"$build/lumiva-fuzz-seeds" "$work/seeds" >/dev/null

if (($# == 0)); then
  mapfile -t targets < <("$build/lumiva-fuzz-seeds" --list)
else
  targets=("$@")
fi

run_one() {
  local name=$1 build=$2 seconds=$3 work=$4
  local log="$work/logs/$name.log"
  mkdir -p "$work/corpus/$name"
  local status=ok
  local start=$SECONDS
  # A single input slower than 10 s counts as a hang; 2 GB of memory as a leak gone wild.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz-$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/findings/$name-" "$work/corpus/$name" "$work/seeds/$name" >"$log" 2>&1 || status=FINDING
  local runs
  runs=$(sed -n "s/^stat::number_of_executed_units: *//p" "$log" | tail -1)
  printf '%-14s %6s s %12s runs  %5s corpus  %s\n' "$name" "$((SECONDS - start))" "${runs:-?}" \
    "$(ls "$work/corpus/$name" | wc -l)" "$status"
}
export -f run_one

printf '%s\n' "${targets[@]}" |
  xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$build" "$seconds" "$work" | tee "$work/summary.txt"

# The reliability page's rows, in the order of the target list: | `name` | reads | seconds | inputs |.
readme="$(dirname "$0")/../docs/reliability.md"
echo
echo "Reliability table rows (target | reads | seconds without a finding | inputs run):"
for name in "${targets[@]}"; do
  reads=$(awk -F' [|] ' -v row="| \`$name\`" 'index($0, row " |") == 1 { print $2; exit }' "$readme" 2>/dev/null)
  # Through the environment: awk -v would read the backslashes of file names.
  READS="${reads:-?}" awk -v name="$name" '
    # 1234567 -> 1 234 567, as the table writes its counts.
    function spaced(n,   out) {
      if (n !~ /^[0-9]+$/) return n
      out = ""
      while (length(n) > 3) { out = " " substr(n, length(n) - 2) out; n = substr(n, 1, length(n) - 3) }
      return n out
    }
    BEGIN { reads = ENVIRON["READS"] }
    $1 == name {
      seconds = $NF == "FINDING" ? "finding after " $2 " s" : $2
      printf "| `%s` | %s | %s | %s |\n", name, reads, seconds, spaced($4)
    }' "$work/summary.txt"
done

if grep -q 'FINDING$' "$work/summary.txt"; then
  echo "fuzz: findings; see $work/findings and the logs in $work/logs" >&2
  for name in $(awk '$NF == "FINDING" {print $1}' "$work/summary.txt"); do
    echo "--- $name" >&2
    grep -E -A12 '^==[0-9]+==ERROR|runtime error|ALARM|out-of-memory' "$work/logs/$name.log" | head -40 >&2 || tail -20 "$work/logs/$name.log" >&2
  done
  exit 1
fi
