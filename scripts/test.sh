#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the release build with its
# unit and host tests, then the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the ring concurrency test under
# ThreadSanitizer. Needs no display (the window tests start their own X
# server) and no input.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

"$root/scripts/install-deps.sh"

jobs="${CORVANE_JOBS:-$(nproc)}"

echo "== release build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs"
ctest --test-dir build --output-on-failure --parallel "$jobs"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE=ON \
      -DCORVANE_BUILD_BENCH=OFF -DCORVANE_BUILD_TOOLS=OFF
cmake --build build-asan --parallel "$jobs" --target corvane_tests
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -L unit

echo "== ThreadSanitizer: the scope-ring reader against a live writer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TSAN=ON \
      -DCORVANE_BUILD_BENCH=OFF -DCORVANE_BUILD_TOOLS=OFF
cmake --build build-tsan --parallel "$jobs" --target corvane_tsan_tests
TSAN_OPTIONS="halt_on_error=1" \
    ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" -L concurrency

echo "== all tests passed"
