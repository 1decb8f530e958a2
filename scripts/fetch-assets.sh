#!/usr/bin/env bash
# Fetches the fonts that come from npm packages, at pinned versions, into a
# cache folder outside the source tree (QRW_ASSET_CACHE, by default
# ~/.cache/quarvo-assets/fonts). The build copies them into the installation.
# Roboto Mono comes as WOFF2, which Qt's font loader on Windows cannot read:
# it is decoded to TrueType here, and only that is kept.
#   scripts/fetch-assets.sh
set -euo pipefail
cache=${QRW_ASSET_CACHE:-$HOME/.cache/quarvo-assets}
fonts=$cache/fonts
mono_pkg=@fontsource/roboto-mono@5.2.8
icons_pkg=@fluentui/react-icons@2.0.317

wanted=(roboto-mono-latin-400-normal.ttf roboto-mono-latin-700-normal.ttf
        FluentSystemIcons-Regular.ttf FluentSystemIcons-Filled.ttf)
have_all=1
for f in "${wanted[@]}"; do [ -s "$fonts/$f" ] || have_all=0; done
if [ $have_all -eq 1 ]; then
  exit 0
fi

if ! command -v npm >/dev/null; then
  bash "$(dirname "${BASH_SOURCE[0]}")/debian-packages.sh" npm
fi
if ! command -v woff2_decompress >/dev/null; then
  bash "$(dirname "${BASH_SOURCE[0]}")/debian-packages.sh" woff2
fi
mkdir -p "$fonts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$mono_pkg" "$icons_pkg" >/dev/null)
tar -xzf "$work"/fontsource-roboto-mono-*.tgz -C "$work" \
  package/files/roboto-mono-latin-400-normal.woff2 package/files/roboto-mono-latin-700-normal.woff2
for weight in 400 700; do
  woff2_decompress "$work/package/files/roboto-mono-latin-$weight-normal.woff2" >/dev/null
  cp "$work/package/files/roboto-mono-latin-$weight-normal.ttf" "$fonts/"
done
rm -rf "$work/package"
tar -xzf "$work"/fluentui-react-icons-*.tgz -C "$work" \
  package/lib/utils/fonts/FluentSystemIcons-Regular.ttf package/lib/utils/fonts/FluentSystemIcons-Filled.ttf
cp "$work"/package/lib/utils/fonts/FluentSystemIcons-{Regular,Filled}.ttf "$fonts/"
echo "Fonts in $fonts"
