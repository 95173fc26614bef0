#!/usr/bin/env bash
# Installs the dependencies, builds the VST3 bundle and the standalone program,
# and starts the standalone program.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

"$root/scripts/install-deps.sh"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "${CORVANE_JOBS:-$(nproc)}" --target Corvane_VST3 Corvane_Standalone

echo "VST3 bundle: $root/build/Corvane_artefacts/Release/VST3/Corvane.vst3"
exec "$root/build/Corvane_artefacts/Release/Standalone/Corvane"
