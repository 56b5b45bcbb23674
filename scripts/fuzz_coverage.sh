#!/usr/bin/env bash
# Reports the source lines that the fuzz corpora reach, per target: runs every input of a
# target's corpus, seeds and kept regressions once through a coverage build of the targets and
# sums the lines of the project's own sources (converter/, source/, playback/, qmrtool/).
#
#   scripts/fuzz_coverage.sh CORPUS_BUILD_DIR [TARGET...]
#
# The coverage build goes to CORPUS_BUILD_DIR-coverage.
set -euo pipefail
cd "$(dirname "$0")/.."

corpora=${1:?build folder of the corpora}
shift
coverage="$corpora-coverage"
cmake -S . -B "$coverage" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQMR_FUZZ=ON -DQMR_FUZZ_COVERAGE=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$coverage" -j "${JOBS:-$(nproc)}" --target fuzz_targets >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for executable in "$coverage"/fuzz/fuzz_*; do
    targets+=("${executable##*/fuzz_}")
  done
fi

export ASAN_OPTIONS=detect_leaks=0
# Lines of all the project's sources, and of the files the target enters at all.
printf '%-18s %8s %8s %7s   %s\n' target lines covered share "share of the files it enters"
for target in "${targets[@]}"; do
  profiles="$coverage/profiles/$target"
  rm -rf "$profiles" && mkdir -p "$profiles"
  inputs=()
  for folder in "$corpora/fuzz-corpus/$target" "$corpora/fuzz-seeds/$target" "fuzz/regressions/$target"; do
    [ -d "$folder" ] && inputs+=("$folder")
  done
  LLVM_PROFILE_FILE="$profiles/%p.profraw" "$coverage/fuzz/fuzz_$target" -runs=0 "${inputs[@]}" >/dev/null 2>&1 || true
  llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
  llvm-cov report "$coverage/fuzz/fuzz_$target" -instr-profile="$profiles/merged.profdata" \
      "$PWD/converter" "$PWD/source" "$PWD/playback" "$PWD/qmrtool" 2>/dev/null \
    | awk -v target="$target" '
        $1 == "TOTAL" { lines = $8; missed = $9 }
        $1 != "TOTAL" && $8 ~ /^[0-9]+$/ && $9 < $8 { entered += $8; entered_missed += $9 }
        END { printf "%-18s %8d %8d %6.1f%%   %.1f%% of %d lines\n", target, lines, lines - missed, 100 * (lines - missed) / lines,
                     100 * (entered - entered_missed) / entered, entered }'
done
