#!/usr/bin/env bash
# Fetches the component library's embedded files (icons, fonts, the countries map) from their npm
# packages at pinned versions and lays them out under components/assets/. Run it by hand when a
# version changes; its output is committed, and the build embeds what it finds there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
assets="$root/components/assets"

lucide=lucide-static@1.48.0
inter=@expo-google-fonts/inter@0.4.3
jetbrains=@expo-google-fonts/jetbrains-mono@0.4.1
plex=@expo-google-fonts/ibm-plex-sans@0.4.1
atlas=world-atlas@2.0.2
topojson=topojson-client@3.1.0

# The library's icon vocabulary: these names and no others.
icons=(
  a-arrow-down a-arrow-up accessibility activity alarm-clock align-center-horizontal
  align-center-vertical align-center align-end-horizontal align-end-vertical
  align-horizontal-distribute-center align-justify align-left align-right align-start-horizontal
  align-start-vertical align-vertical-distribute-center app-window archive arrow-down-left
  arrow-down-to-dot arrow-down-to-line arrow-down-up arrow-down-wide-narrow arrow-down arrow-left
  arrow-right arrow-up-from-dot arrow-up-narrow-wide arrow-up-right arrow-up at-sign audio-lines
  ban battery bell bold book-open bookmark bot box braces brush bug calendar-days calendar-range
  calendar camera captions-off captions case-sensitive chart-area chart-bar chart-candlestick
  chart-column chart-gantt chart-line chart-pie check-check check chevron-down chevron-left
  chevron-right chevron-up chevrons-left-right chevrons-left chevrons-right chevrons-up-down
  circle-alert circle-check circle-dashed circle-dot-dashed circle-dot circle-help circle-pause
  circle-stop circle-x circle clipboard-check clipboard clock cloud-alert cloud-check cloud-off
  cloud-upload cloud code columns-2 columns-3 command compass contrast copy corner-down-right cpu
  credit-card crop crosshair database delete dices dollar-sign dot download ellipsis-vertical
  ellipsis eraser external-link eye-off eye file-archive file-audio file-code file-cog file-image
  file-json file-plus file-spreadsheet file-terminal file-text file-type file-video-camera file
  filter fingerprint flag folder-open folder-plus folder forward frame frown fullscreen gauge
  git-branch git-commit-horizontal git-merge git-pull-request-closed git-pull-request-draft
  git-pull-request globe grip-horizontal grip-vertical hand hard-drive hash heading-1 heading-2
  heading-3 heading headphones heart hexagon history hourglass house image-off image inbox info
  italic kanban key keyboard languages laugh layers layout-dashboard layout-grid library lightbulb
  link list-checks list-ordered list-todo list loader-circle lock-open lock log-in log-out mail
  map-pin map maximize-2 meh memory-stick menu merge message-square-diff message-square-warning
  message-square mic-off mic minimize-2 minus monitor moon mouse-pointer-2 move-up-right move
  music network notebook-pen octagon-alert package palette panel-bottom panel-left panel-right
  paperclip pause pen-line pen-tool pencil phone-off phone picture-in-picture-2 pin-off pin pipette
  play plus power printer puzzle quote redo-2 redo-dot refresh-cw regex repeat-1 repeat reply-all
  reply rocket rotate-ccw rotate-cw rows-2 save scissors screen-share-off screen-share search-x
  search send server settings shapes share-2 shield shuffle skip-back skip-forward slash
  sliders-horizontal smartphone smile-plus smile sparkles spline square-check square-function
  square-pen square-round-corner square star step-forward sticky-note strikethrough sun table tag
  target terminal thumbs-down thumbs-up timer trash-2 trending-down trending-up triangle-alert
  type underline undo-2 upload user-plus user users variable video-off video volume-1 volume-2
  volume-x volume wallet wand-sparkles whole-word wifi-off wifi workflow wrench x zap zoom-in
  zoom-out
)
[ "${#icons[@]}" -eq 307 ] || { echo "vendor-assets: ${#icons[@]} icon names, not 307" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

unpack() {  # unpack PACKAGE@VERSION DIR
  mkdir -p "$work/$2"
  (cd "$work" && npm pack --silent "$1" >"$2.name")
  tar xzf "$work/$(cat "$work/$2.name")" -C "$work/$2" --strip-components=1
}
unpack "$lucide" lucide
unpack "$inter" inter
unpack "$jetbrains" jetbrains
unpack "$plex" plex
unpack "$atlas" atlas
# topo2geo needs the package's own dependencies.
(cd "$work" && npm install --silent --no-audit --no-fund --prefix "$work/tools" "$topojson" >/dev/null)

rm -rf "$assets/icons" "$assets/fonts" "$assets/maps"
mkdir -p "$assets/icons" "$assets/fonts/ibm-plex-sans" "$assets/maps"

cp "$work/lucide/LICENSE" "$assets/icons/LICENSE"
for name in "${icons[@]}"; do
  cp "$work/lucide/icons/$name.svg" "$assets/icons/$name.svg"
done

cp "$work/inter/400Regular_Italic/Inter_400Regular_Italic.ttf" "$assets/fonts/Inter-Italic.ttf"
cp "$work/inter/500Medium/Inter_500Medium.ttf" "$assets/fonts/Inter-Medium.ttf"
cp "$work/inter/400Regular/Inter_400Regular.ttf" "$assets/fonts/Inter-Regular.ttf"
cp "$work/inter/600SemiBold/Inter_600SemiBold.ttf" "$assets/fonts/Inter-SemiBold.ttf"
cp "$work/inter/LICENSE_FONT" "$assets/fonts/Inter-LICENSE.txt"
cp "$work/jetbrains/500Medium/JetBrainsMono_500Medium.ttf" "$assets/fonts/JetBrainsMono-Medium.ttf"
cp "$work/jetbrains/400Regular/JetBrainsMono_400Regular.ttf" "$assets/fonts/JetBrainsMono-Regular.ttf"
cp "$work/jetbrains/LICENSE_FONT" "$assets/fonts/JetBrainsMono-LICENSE.txt"
cp "$work/plex/400Regular/IBMPlexSans_400Regular.ttf" "$assets/fonts/ibm-plex-sans/IBMPlexSans-Regular.ttf"
cp "$work/plex/LICENSE_FONT" "$assets/fonts/ibm-plex-sans/IBMPlexSans-LICENSE.txt"

# The 1:110m countries of Natural Earth, as one GeoJSON FeatureCollection.
"$work/tools/node_modules/.bin/topo2geo" "countries=$assets/maps/countries.geojson" \
  <"$work/atlas/countries-110m.json"
# Two decimals (about a kilometre) are finer than the 1:110m drawing itself and keep the file small.
node -e '
const fs = require("fs");
const file = process.argv[1];
const map = JSON.parse(fs.readFileSync(file, "utf8"));
const round = (v) => (Array.isArray(v) ? v.map(round) : Math.round(v * 100) / 100);
for (const feature of map.features)
  if (feature.geometry) feature.geometry.coordinates = round(feature.geometry.coordinates);
fs.writeFileSync(file, JSON.stringify(map));
' "$assets/maps/countries.geojson"

count=$(cd "$assets" && find icons fonts maps -type f | wc -l)
[ "$count" -eq 319 ] || { echo "vendor-assets: $count files, not 319" >&2; exit 1; }
echo "vendor-assets: 319 files under $assets"
