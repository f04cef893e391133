#!/usr/bin/env bash
# Speaks the sample's short sound files with espeak-ng into mp3 files:
#   make-sample-sounds.sh WORKDIR
# WORKDIR\Sounds\sounds.txt lists them, one "stem|text" a line. Files that
# already exist are kept. Needs espeak-ng and lame (scripts/install-deps.sh).
set -euo pipefail
dir="$1/Sounds"
list="$dir/sounds.txt"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
while IFS='|' read -r stem text; do
  [ -n "$stem" ] || continue
  out="$dir/$stem.mp3"
  [ -s "$out" ] && continue
  espeak-ng -v ru -s 170 -w "$tmp/s.wav" "$text"
  lame --quiet -m m -b 32 "$tmp/s.wav" "$out.tmp"
  mv "$out.tmp" "$out"
done < "$list"
