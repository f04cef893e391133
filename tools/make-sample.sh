#!/usr/bin/env bash
# Remakes the sample working folder examples/program/WorkDir (stop database,
# routes, project, settings) and "Peltrano.ini" with the program's own
# writers. Needs a built tree (build/tools/mksample). The sounds are made
# separately, at set-up time, by tools/make-sample-sounds.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/build/tools/mksample" "$root/examples/program"
rm -f "$root/examples/program/fonts.txt"  # rewritten by the program at each start
