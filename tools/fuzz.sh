#!/usr/bin/env bash
# Runs every fuzz target of the native tree side by side for a while, each from its
# seeds and the inputs kept from earlier runs, and prints per target the executions, the
# coverage and any crash, leak or hang with the command that replays it.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]     (default 60 s each, every target)
#
# FUZZ_JOBS (default 8) caps how many targets run at once. Inputs that add coverage go
# to build/native/fuzz/NAME-corpus, reproducers to build/native/fuzz/NAME-crashes, the
# whole log to build/native/fuzz/NAME.log. Exits non-zero when any target failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fuzzdir=$root/build/native/fuzz
list=$fuzzdir/targets.txt
seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-8}
slow=5  # seconds for one input: slow (reported, fails the run)

if [[ ! -f $list ]]; then
  echo "fuzz: $list is missing; build the native tree first (make build-native)" >&2
  exit 2
fi
if ! [[ $seconds =~ ^[0-9]+$ ]] || (( seconds < 1 )); then
  echo "fuzz: the run time must be a whole number of seconds, not '$seconds'" >&2
  exit 2
fi

timeout=$(sed -n '1s/.*timeout \([0-9]*\).*/\1/p' "$list")
names=() exes=() seeds=() dicts=() lens=()
while IFS=$'\t' read -r name exe seed dict len; do
  [[ -z $name || $name == \#* ]] && continue
  if (( $# > 0 )); then
    wanted=0
    for t in "$@"; do [[ $t == "$name" ]] && wanted=1; done
    (( wanted )) || continue
  fi
  names+=("$name") exes+=("$exe") seeds+=("$seed") dicts+=("${dict:--}") lens+=("${len:-65536}")
done < "$list"
if (( ${#names[@]} == 0 && $# == 0 )); then
  echo "fuzz: this native tree has no fuzz targets (they need clang and VANTOR_SANITIZE=ON)" >&2
  exit 2
elif (( ${#names[@]} == 0 )); then
  echo "fuzz: no target matches: $*" >&2
  exit 2
fi

run_one() {
  local name=$1 exe=$2 seed=$3 dict=$4 max_len=$5
  local corpus=$fuzzdir/$name-corpus crashes=$fuzzdir/$name-crashes
  local extra=()
  [[ $dict != - ]] && extra+=(-dict="$dict")
  mkdir -p "$corpus" "$crashes"
  rm -f "$crashes"/slow-unit-*  # slow inputs of earlier runs are in the corpus already
  # Leaks are reported (and fail the run); a single input running past the timeout
  # counts as a hang, one running past a few seconds is kept and reported as slow.
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
    "$exe" -max_total_time="$seconds" -max_len="$max_len" -timeout="${timeout:-10}" \
      -report_slow_units="$slow" -print_final_stats=1 -artifact_prefix="$crashes/" "${extra[@]}" \
      "$corpus" "$seed" \
      </dev/null >"$fuzzdir/$name.log" 2>&1
  echo $? >"$fuzzdir/$name.rc"
}

echo "fuzz: ${#names[@]} targets, $seconds s each, at most $jobs at a time"
running=0
for i in "${!names[@]}"; do
  rm -f "$fuzzdir/${names[$i]}.rc"
  run_one "${names[$i]}" "${exes[$i]}" "${seeds[$i]}" "${dicts[$i]}" "${lens[$i]}" &
  running=$((running + 1))
  if (( running >= jobs )); then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-26s %12s %10s %9s %8s  %s\n' target executions exec/s coverage features result
for i in "${!names[@]}"; do
  name=${names[$i]} log=$fuzzdir/${names[$i]}.log
  rc=$(cat "$fuzzdir/$name.rc" 2>/dev/null || echo 1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  result=clean
  slowest=$(sed -n 's/^stat::slowest_unit_time_sec: *//p' "$log" | tail -1)
  if [[ $rc == 0 ]] && (( ${slowest:-0} >= slow )); then
    rc=slow
    what="an input took $slowest s"
  fi
  if [[ $rc == slow ]]; then
    failed=1
    result="SLOW ($what)"
  elif [[ $rc != 0 ]]; then
    failed=1
    what=$(grep -m1 -oE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)[^(]*|runtime error:.*|fuzz check failed:.*' "$log")
    what=${what%% on address*}
    result="FAILED (${what:-exit $rc})"
  fi
  printf '%-26s %12s %10s %9s %8s  %s\n' "$name" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$result"
  if [[ $rc != 0 ]]; then
    for a in "$fuzzdir/$name-crashes"/*; do
      [[ -f $a ]] && echo "    reproduce: ${exes[$i]} $a"
    done
    echo "    log: $log"
  fi
done
exit $failed
