#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (and the address and
# undefined-behaviour sanitizers) and runs each for a bounded time, starting
# from the committed seed corpus in fuzz/corpus/. What a run learns stays in
# BUILD_DIR/corpus; a crashing input is written to BUILD_DIR/artifacts and
# fails the run.
#
#     fuzz/run.sh [SECONDS_PER_TARGET] [BUILD_DIR]      (defaults: 60, build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${2:-build/fuzz}
targets=(progress_file ini_file input_script replay server_request)

# clang and its fuzzer runtime, installed like the rest of the build's packages.
scripts/ensure-deps.sh fuzz
if [ ! -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
  echo "clang++ has no libFuzzer runtime (libclang_rt.fuzzer-x86_64.a); install the libclang-rt-dev that matches it" >&2
  exit 1
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  -DGYRELLE_BUILD_FUZZ=ON -DGYRELLE_BUILD_TESTS=OFF -DGYRELLE_BUILD_BENCH=OFF > /dev/null
if ! cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]/%/_fuzz}" > "$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  exit 1
fi

for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/artifacts"
  echo "fuzzing the $t reader for $seconds s"
  "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -print_final_stats=1 -close_fd_mask=3 \
    -artifact_prefix="$build/artifacts/$t-" "$build/corpus/$t" "fuzz/corpus/$t" 2>&1 |
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|==[0-9]+==|SUMMARY|artifact_prefix|Test unit written)' || true
  if ls "$build/artifacts/$t-"* > /dev/null 2>&1; then
    echo "the $t reader failed on an input kept in $build/artifacts/" >&2
    exit 1
  fi
done
