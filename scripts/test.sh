#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the release build with its
# unit, host (JUCE's VST3 hosting and Ardour), soak and concurrency tests; the
# unit and window tests in a Debug build, where every JUCE assertion fails the
# test that raised it; the unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the concurrency tests under ThreadSanitizer, and
# the saved-state fuzzers for a few minutes. Needs no display (the window tests
# start their own X server) and no input.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

"$root/scripts/install-deps.sh"

jobs="${CORVANE_JOBS:-$(nproc)}"

# Parallel compile jobs for a build whose compiler processes take about $1 MB
# each: every core (or CORVANE_JOBS) where the memory available now allows,
# fewer where it does not, at least one. A sanitizer build of JUCE's GUI module
# was killed for lack of memory at one job per core on a machine under load.
build_jobs() {
    local per_job_mb="$1" available_mb
    available_mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo 2>/dev/null || true)

    if [[ -z "$available_mb" ]]; then
        echo "$jobs"
        return
    fi

    local fit=$(( available_mb / per_job_mb ))
    (( fit < 1 )) && fit=1
    echo $(( fit < jobs ? fit : jobs ))
}

echo "== release build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(build_jobs 1000)"
ctest --test-dir build --output-on-failure --parallel "$jobs"

# The checked builds: optimised with debug information, without the
# benchmark and the tools.
configure_checked() {
    local dir="$1"
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DCORVANE_BUILD_BENCH=OFF -DCORVANE_BUILD_TOOLS=OFF "$@"
}

echo "== Debug build: unit and window tests, each JUCE assertion fails its test"
cmake -S . -B build-debug -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCORVANE_BUILD_BENCH=OFF -DCORVANE_BUILD_TOOLS=OFF -DCORVANE_LOG_ASSERTIONS=ON
cmake --build build-debug --parallel "$(build_jobs 1500)" --target corvane_tests
ctest --test-dir build-debug --output-on-failure --parallel "$jobs" -L unit
ctest --test-dir build-debug --output-on-failure -R '_on_xvfb$'

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
configure_checked build-asan -DCORVANE_SANITIZE=ON
cmake --build build-asan --parallel "$(build_jobs 2000)" --target corvane_tests
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -L unit

echo "== ThreadSanitizer: the scope rings and the whole processor from three threads"
configure_checked build-tsan -DCORVANE_TSAN=ON
cmake --build build-tsan --parallel "$(build_jobs 2000)" --target corvane_tsan_tests corvane_concurrency_tests
TSAN_OPTIONS="halt_on_error=1" \
    ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" -L concurrency

echo "== state fuzzers (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)"
fuzz_seconds="${CORVANE_FUZZ_SECONDS:-180}"
configure_checked build-fuzz -DCORVANE_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz --parallel "$(build_jobs 2000)" \
      --target corvane_state_fuzzer corvane_state_reader_fuzzer corvane_fuzz_seeds
# Seeds as the code makes them now, beside the committed ones and every input
# that ever failed; each fuzzer adds what it finds to its own work folder. An
# input that takes seconds counts as a finding: a state must load promptly.
rm -rf build-fuzz/fuzz-seeds build-fuzz/fuzz-reader-seeds
build-fuzz/tests/fuzz/corvane_fuzz_seeds build-fuzz/fuzz-seeds build-fuzz/fuzz-state.dict build-fuzz/fuzz-reader-seeds
mkdir -p build-fuzz/fuzz-work build-fuzz/fuzz-reader-work
(cd build-fuzz && ASAN_OPTIONS="abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
    tests/fuzz/corvane_state_fuzzer -max_total_time="$fuzz_seconds" -timeout=5 -max_len=4096 \
        -dict=fuzz-state.dict -print_final_stats=1 \
        fuzz-work fuzz-seeds "$root/tests/fuzz/corpus" "$root/tests/fuzz/regressions")
# The reader alone, with inputs long enough to pass its size limit.
(cd build-fuzz && ASAN_OPTIONS="abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
    tests/fuzz/corvane_state_reader_fuzzer -max_total_time="$(( (fuzz_seconds + 2) / 3 ))" -timeout=5 \
        -max_len=1100000 -rss_limit_mb=4096 -dict=fuzz-state.dict -print_final_stats=1 \
        fuzz-reader-work fuzz-reader-seeds fuzz-seeds "$root/tests/fuzz/corpus" "$root/tests/fuzz/regressions")

echo "== all tests passed"
