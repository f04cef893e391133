#!/usr/bin/env bash
# Remakes examples/program/Fonts/*.fnt from the console fonts of Debian's
# console-setup-linux package. The package is only unpacked into a temporary
# folder, not installed. Needs a built tree (build/tools/mkfonts).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && apt-get download console-setup-linux >/dev/null && dpkg -x console-setup-linux_*.deb pkg)
mkdir -p "$tmp/psf" "$root/examples/program/Fonts"
for f in VGA8 Terminus12x6 Terminus16 Terminus18x10 TerminusBold18x10 Terminus20x10 \
         Terminus24x12 TerminusBold24x12 Terminus32x16; do
  zcat "$tmp/pkg/usr/share/consolefonts/CyrSlav-$f.psf.gz" > "$tmp/psf/$f.psf"
done
"$root/build/tools/mkfonts" "$tmp/psf" "$root/examples/program/Fonts"
