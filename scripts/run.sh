#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it on the bundled
# sample program folder (the program folder is the current folder).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRE_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
# The sample's short sounds are spoken at set-up time, not kept in the repository.
bash tools/make-sample-sounds.sh "$root/examples/program/WorkDir"
cd "$root/examples/program"
exec "$root/build/src/windows/route_editor"
