#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/ and runs each from its
# seed corpus for a bounded number of runs. Fails when a target crashes or
# a property check fails; the input that did it is kept in
# build-fuzz/artifacts/<target>/ and printed in hex.
#
#   fuzz/run.sh [target...]        all four when none is named
#   FUZZ_RUNS=20000 FUZZ_TIME=30   the bounds of each target's run
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/setup.sh
. "$top/tools/setup.sh"

pocitko_install "${POCITKO_PACKAGES[@]}" clang libclang-rt-14-dev

build="$top/build-fuzz"
runs="${FUZZ_RUNS:-20000}"
seconds="${FUZZ_TIME:-30}"
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_messages fuzz_limit fuzz_buttontext fuzz_codepage)

# Fail early, and clearly, when clang cannot link a fuzzer.
mkdir -p "$build"
probe="$build/probe.cpp"
printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
  'extern "C" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }' >"$probe"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe" -o "$build/probe" 2>"$build/probe.log"; then
  cat "$build/probe.log" >&2
  echo "clang++ cannot build a libFuzzer target: install clang and libclang-rt-14-dev" >&2
  exit 1
fi

pocitko_build "$top/fuzz" "$build" Debug -DCMAKE_CXX_COMPILER=clang++

# Reports end the run with the stack; leaks count as findings too.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:print_stacktrace=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"

failed=0
summary=()
for target in "${targets[@]}"; do
  seeds="$top/fuzz/corpus/$target"
  work="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  log="$build/$target.log"
  # Each run starts from the seeds alone, so that two runs compare.
  rm -rf "$work" "$artifacts"
  mkdir -p "$work" "$artifacts"
  echo "== $target: up to $runs runs or ${seconds}s from $(find "$seeds" -type f | wc -l) seeds" >&2
  status=0
  "$build/$target" -runs="$runs" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$seeds" >"$log" 2>&1 || status=$?

  done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  new_files=$(find "$work" -type f | wc -l)
  seed_files=$(find "$seeds" -type f | wc -l)
  coverage=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9]+[a-zA-Z]*' "$log" | tail -n 1 || true)
  findings=$(find "$artifacts" -type f | wc -l)
  if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    failed=1
    echo "-- $target FAILED (exit $status); the end of $log:" >&2
    grep -E 'property violated|  at |ERROR: |runtime error|SUMMARY|^    #[0-9]' "$log" | head -n 40 >&2 || tail -n 40 "$log" >&2
    for input in "$artifacts"/*; do
      [ -f "$input" ] || continue
      echo "   input $input ($(stat -c %s "$input") bytes):" >&2
      od -An -tx1 -v "$input" | head -n 20 >&2
      echo "   reproduce: $build/$target $input" >&2
    done
  fi
  summary+=("$(printf '%-16s runs %-7s seeds %-3s new inputs %-5s %-40s findings %s' \
    "$target" "${done_runs:-?}" "$seed_files" "$new_files" "(${coverage:-no stats})" "$findings")")
done

echo
printf '%s\n' "${summary[@]}"
if [ "$failed" -ne 0 ]; then
  echo "fuzzing found problems: see above" >&2
  exit 1
fi
echo "fuzzing: no findings"
