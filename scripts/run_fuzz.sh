#!/usr/bin/env bash
# Runs the fuzz targets of a QMR_FUZZ build, one after another, each for the given number of
# seconds, from its seed corpus, its kept regression inputs and the corpus of earlier runs.
#
#   scripts/run_fuzz.sh BUILD_DIR SECONDS [TARGET...]     (all targets when none is named)
#
# A run stops at an input that crashes, takes over 5 seconds, leaks, needs over 256 MB or
# breaks one of the target's rules; the input is kept in BUILD_DIR/fuzz-artifacts/ and the
# script fails once every target has run. Each target's figures are printed at the end.
# FUZZ_SEED=N fixes the fuzzer's random seed, so that a run takes the inputs of an earlier run
# with the same seed, code and corpus in the same order.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:?build folder}
seconds=${2:?seconds per target}
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for executable in "$build"/fuzz/fuzz_*; do
    targets+=("${executable##*/fuzz_}")
  done
fi

seeds="$build/fuzz-seeds"
[ -d "$seeds" ] || python3 scripts/make_fuzz_corpus.py "$build/QMRConverter" "$seeds" >/dev/null
mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs"
# An absolute path: the command line target runs the tool in a folder of its own.
artifacts=$(cd "$build/fuzz-artifacts" && pwd)

# A small quarantine keeps use-after-free detection and leaves the memory limit to the target.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
summary=()
for target in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus" "$seeds/$target"
  inputs=("$corpus" "$seeds/$target")
  [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
  log="$build/fuzz-logs/$target.log"
  echo "== fuzz_$target for ${seconds} s"
  if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -seed="${FUZZ_SEED:-0}" -timeout=5 -rss_limit_mb=256 -dict=fuzz/qmr.dict \
      -artifact_prefix="$artifacts/$target-" -print_final_stats=1 "${inputs[@]}" >"$log" 2>&1; then
    failed+=("$target")
    grep -E "ERROR|breach|SUMMARY|Test unit written" "$log" | head -20 || true
  fi
  stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
  coverage=$(grep -oE "cov: [0-9]+ ft: [0-9]+" "$log" | tail -1 || true)
  summary+=("$(printf '%-18s %10s runs %7s exec/s  %-20s slowest %s s  peak %s MB' "$target" "$(stat number_of_executed_units)" \
    "$(stat average_exec_per_sec)" "$coverage" "$(stat slowest_unit_time_sec)" "$(stat peak_rss_mb)")")
done

printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found inputs to fix in: ${failed[*]} (see $build/fuzz-artifacts and $build/fuzz-logs)" >&2
  exit 1
fi
