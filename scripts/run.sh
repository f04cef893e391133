#!/usr/bin/env bash
# Installs what is needed, builds the program and starts its main window on
# the bundled sample program folder (the program folder is the current
# folder). Without a display the program runs under xvfb-run, saves a
# picture of its main window, says where, and quits; RE_SCREENSHOT=<file>
# chooses the file (and asks for the picture on a display too).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRE_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
# The sample's short sounds are spoken at set-up time, not kept in the repository.
bash tools/make-sample-sounds.sh "$root/examples/program/WorkDir"
program="$root/build/src/windows/route_editor"
cd "$root/examples/program"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec "$program"
fi
export RE_SCREENSHOT="${RE_SCREENSHOT:-/tmp/route_editor_main.png}"
if [[ ! -d /dev/snd ]]; then export RE_AUDIO_SINK="${RE_AUDIO_SINK:-fakesink}"; fi
exec xvfb-run -a "$program"
