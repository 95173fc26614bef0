#!/usr/bin/env bash
# Runs Corvane in Debian's Ardour 7, headless: scans the built bundle with
# Ardour's own scanner, then runs ArdourSession.lua twice in Ardour's Lua
# interpreter (create and save a session, then load it again).
# Arguments: the bundle's module (Corvane.vst3/Contents/x86_64-linux/Corvane.so)
# and the preload library built from ArdourPluginScan.c.
# Exits 77, which ctest reports as skipped, where Ardour is not installed.
set -uo pipefail

module="$1"
scanShim="$2"
here="$(cd "$(dirname "$0")" && pwd)"
bundle="$(cd "$(dirname "$module")/../.." && pwd)"
lua="$(command -v ardour7-lua || true)"
scanner=/usr/lib/ardour7/ardour-vst3-scanner

if [ -z "$lua" ] || [ ! -x "$scanner" ]; then
  echo "Ardour 7 (ardour7-lua and ardour-vst3-scanner) is not installed: skipped"
  exit 77
fi

# Headless: JUCE inside the plug-in falls back to display :0 when DISPLAY is
# unset, whatever X server holds it just then. Point it at no display, as
# TestMain does (testhelpers::noDisplay).
export DISPLAY=:none

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Ardour keeps its configuration, scan cache and plug-in folder under the
# home folder; give it a fresh one.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME/.vst3"
cp -r "$bundle" "$HOME/.vst3/"

# Ardour trusts a cached scan only when it is newer than the module, counted in
# whole seconds.
find "$HOME/.vst3" -exec touch -d '-1 minute' {} +

echo "== scanning $HOME/.vst3/Corvane.vst3"
if ! LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$HOME/.vst3/Corvane.vst3" | tee "$work/scan.log"; then
  echo "the scanner failed"
  exit 1
fi
grep -q "Found Plugin: Corvane" "$work/scan.log" || { echo "the scanner did not find Corvane"; exit 1; }

run() {
  echo "== ardour7-lua ArdourSession.lua $1"
  LD_PRELOAD="$scanShim" timeout 300 "$lua" "$here/ArdourSession.lua" "$1" "$work/session" corvane "$work/values.txt" \
      > "$work/$1.log" 2>&1
  grep -E "^(ok|FAIL|RESULT|Error| {5})" "$work/$1.log"
  grep -q "^RESULT PASS" "$work/$1.log" || { echo "-- full output:"; cat "$work/$1.log"; return 1; }
}

run create && run reload
