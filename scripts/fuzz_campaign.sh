#!/usr/bin/env bash
# Runs the fuzz targets of a QMR_FUZZ build side by side for one stretch of time, each with as
# many workers as it is given, all workers of a target sharing its corpus.
#
#   scripts/fuzz_campaign.sh BUILD_DIR SECONDS TARGET=WORKERS[/RUNS] ...
#
# A target given RUNS stops each of its workers after that many executions; the worker's place
# then goes to FUZZ_SPARE_TARGET (when set) for the time that is left. Each worker runs as
# scripts/run_fuzz.sh runs a target: from the target's corpus, its seeds and its kept regression
# inputs, under the same limits (-timeout=5 -rss_limit_mb=256). Logs go to
# BUILD_DIR/campaign-logs/, inputs that fail to BUILD_DIR/fuzz-artifacts/; at the end a table
# gives per target the executions, the executions per second of one worker and of all, the
# coverage, the peak memory and the slowest input, and the script fails when any worker found an
# input to fix. Run it under taskset to keep it to some cores.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:?build folder}
seconds=${2:?seconds}
shift 2
[ $# -gt 0 ] || { echo "name at least one TARGET=WORKERS" >&2; exit 2; }

seeds="$build/fuzz-seeds"
[ -d "$seeds" ] || python3 scripts/make_fuzz_corpus.py "$build/QMRConverter" "$seeds" >/dev/null
logs="$build/campaign-logs"
mkdir -p "$build/fuzz-artifacts" "$logs"
# An absolute path: the command line target runs the tool in a folder of its own.
artifacts=$(cd "$build/fuzz-artifacts" && pwd)
rm -f "$logs"/*.log

export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

start=$(date +%s)
deadline=$((start + seconds))
worker_count=0

# Starts one worker of a target: TARGET RUNS(0: no limit) SECONDS.
start_worker() {
  local target=$1 runs=$2 time=$3
  local corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus" "$seeds/$target"
  local inputs=("$corpus" "$seeds/$target")
  [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
  worker_count=$((worker_count + 1))
  local log="$logs/$target.$worker_count.log"
  "$build/fuzz/fuzz_$target" -max_total_time="$time" -runs="${runs/#0/-1}" -seed="$((${FUZZ_SEED:-1000} + worker_count))" \
    -timeout=5 -rss_limit_mb=256 -dict=fuzz/qmr.dict -artifact_prefix="$artifacts/$target-" \
    -print_final_stats=1 "${inputs[@]}" >"$log" 2>&1 &
  worker_target[$!]=$target
  worker_runs[$!]=$runs
  echo "$(date -u +%T) worker $worker_count: fuzz_$target for $time s$([ "$runs" = 0 ] || echo " or $runs runs")"
}

declare -A worker_target worker_runs
for entry in "$@"; do
  target=${entry%%=*}
  rest=${entry#*=}
  workers=${rest%%/*}
  runs=0
  [ "$rest" != "$workers" ] && runs=${rest#*/}
  [ -x "$build/fuzz/fuzz_$target" ] || { echo "no fuzz target $target in $build/fuzz" >&2; exit 2; }
  for ((i = 0; i < workers; ++i)); do
    start_worker "$target" "$runs" "$seconds"
  done
done

failed=()
while [ ${#worker_target[@]} -gt 0 ]; do
  status=0
  wait -n -p finished || status=$?
  [ -n "${finished:-}" ] || break
  target=${worker_target[$finished]}
  runs=${worker_runs[$finished]}
  unset "worker_target[$finished]" "worker_runs[$finished]"
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    echo "$(date -u +%T) fuzz_$target stopped with status $status" >&2
    continue
  fi
  left=$((deadline - $(date +%s)))
  if [ "$runs" != 0 ] && [ -n "${FUZZ_SPARE_TARGET:-}" ] && [ "$left" -gt 10 ]; then
    start_worker "$FUZZ_SPARE_TARGET" 0 "$left"
  fi
done

# The table: one row per target, summed over its workers; exec/s is the target's executions over
# the campaign's time.
elapsed=$(($(date +%s) - start))
echo "campaign: $elapsed s"
printf '%-18s %8s %12s %14s %10s %-22s %8s %8s\n' target workers executions "exec/s/worker" "exec/s" coverage "peak MB" "slowest"
for target in $(ls "$logs" | sed 's/\.[0-9]*\.log$//' | sort -u); do
  awk -v target="$target" -v elapsed="$elapsed" '
    /^stat::number_of_executed_units:/ { units += $2 }
    /^stat::average_exec_per_sec:/ { rate += $2; ++workers }
    /^stat::peak_rss_mb:/ { if ($2 > peak) peak = $2 }
    /^stat::slowest_unit_time_sec:/ { if ($2 > slowest) slowest = $2 }
    match($0, /cov: [0-9]+ ft: [0-9]+/) { c = substr($0, RSTART + 5, RLENGTH - 5); split(c, p, " ft: "); if (p[1] + 0 > cov) cov = p[1] + 0; if (p[2] + 0 > ft) ft = p[2] + 0 }
    END { printf "%-18s %8d %12d %14d %10d cov %-6d ft %-9d %8d %8d\n", target, workers, units, workers ? rate / workers : 0, elapsed ? units / elapsed : 0, cov, ft, peak, slowest }
  ' "$logs/$target".*.log
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found inputs to fix in: ${failed[*]} (see $build/fuzz-artifacts and $logs)" >&2
  exit 1
fi
