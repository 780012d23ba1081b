/*
 * Maps icon names to embedded asset paths and draws an icon as a tinted svg inside a fixed square
 * box. An `Icon` carries its path and a flag saying whether it came from the library's own set.
 * `render` trusts embedded paths, but looks up the app's own paths in the asset source first and
 * swaps in a danger-coloured image-off glyph when the lookup fails. Lookup results live in an app
 * global, so they are shared by the icons of one app and outlast any single frame.
 */
#include "components/src/primitives/icon.h"

#include <array>
#include <map>

#include "components/src/motion/spinner.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/svg.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::primitives::icon {

using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Window;

namespace {

// The target under which the asset errors below are logged.
constexpr std::string_view kTarget = "ulvo_components::primitives::icon";

// Indexed by the numeric value of `IconName`, so the entries must stand in exactly the enum's
// order: `ChevronRight` is 62 and entry 62 is "chevron-right". The order is not strictly
// alphabetical ("arrow-down-wide-narrow" comes before "arrow-down"), so sorting this list alone
// would pair names with the wrong files. The compiler rejects too many entries, but too few leave
// empty names at the end without an error.
constexpr std::array<std::string_view, kIconCount> kIconNames{
    "a-arrow-down",
    "a-arrow-up",
    "accessibility",
    "activity",
    "alarm-clock",
    "align-center",
    "align-center-horizontal",
    "align-center-vertical",
    "align-end-horizontal",
    "align-end-vertical",
    "align-horizontal-distribute-center",
    "align-justify",
    "align-left",
    "align-right",
    "align-start-horizontal",
    "align-start-vertical",
    "align-vertical-distribute-center",
    "app-window",
    "archive",
    "arrow-down-left",
    "arrow-down-up",
    "arrow-down-to-dot",
    "arrow-down-to-line",
    "arrow-down-wide-narrow",
    "arrow-down",
    "arrow-left",
    "arrow-right",
    "arrow-up-from-dot",
    "arrow-up-narrow-wide",
    "arrow-up-right",
    "arrow-up",
    "at-sign",
    "audio-lines",
    "ban",
    "battery",
    "bell",
    "bold",
    "book-open",
    "bookmark",
    "bot",
    "box",
    "braces",
    "brush",
    "bug",
    "calendar-days",
    "calendar-range",
    "calendar",
    "camera",
    "captions",
    "captions-off",
    "case-sensitive",
    "chart-area",
    "chart-bar",
    "chart-candlestick",
    "chart-column",
    "chart-line",
    "chart-pie",
    "check-check",
    "chart-gantt",
    "check",
    "chevron-down",
    "chevron-left",
    "chevron-right",
    "chevron-up",
    "chevrons-left",
    "chevrons-left-right",
    "chevrons-right",
    "chevrons-up-down",
    "circle-alert",
    "circle-check",
    "circle-dashed",
    "circle-dot",
    "circle-dot-dashed",
    "circle-help",
    "circle-pause",
    "circle-stop",
    "circle-x",
    "circle",
    "clipboard-check",
    "clipboard",
    "clock",
    "cloud-alert",
    "cloud-check",
    "cloud-off",
    "cloud",
    "cloud-upload",
    "code",
    "columns-2",
    "columns-3",
    "command",
    "compass",
    "contrast",
    "copy",
    "corner-down-right",
    "cpu",
    "credit-card",
    "crop",
    "crosshair",
    "database",
    "delete",
    "dices",
    "dollar-sign",
    "dot",
    "download",
    "ellipsis-vertical",
    "ellipsis",
    "eraser",
    "external-link",
    "eye-off",
    "eye",
    "file-archive",
    "file-audio",
    "file-code",
    "file-cog",
    "file-image",
    "file-json",
    "file-plus",
    "file-spreadsheet",
    "file-terminal",
    "file-text",
    "file",
    "file-type",
    "file-video-camera",
    "filter",
    "fingerprint",
    "flag",
    "folder-open",
    "folder-plus",
    "folder",
    "forward",
    "frame",
    "frown",
    "fullscreen",
    "gauge",
    "git-branch",
    "git-commit-horizontal",
    "git-merge",
    "git-pull-request",
    "git-pull-request-closed",
    "git-pull-request-draft",
    "globe",
    "grip-horizontal",
    "grip-vertical",
    "hand",
    "hard-drive",
    "hash",
    "heading",
    "heading-1",
    "heading-2",
    "heading-3",
    "headphones",
    "heart",
    "hexagon",
    "history",
    "hourglass",
    "house",
    "image",
    "image-off",
    "inbox",
    "info",
    "italic",
    "kanban",
    "key",
    "keyboard",
    "languages",
    "laugh",
    "layers",
    "layout-dashboard",
    "layout-grid",
    "library",
    "lightbulb",
    "link",
    "list-checks",
    "list-ordered",
    "list-todo",
    "list",
    "loader-circle",
    "lock-open",
    "lock",
    "log-in",
    "log-out",
    "mail",
    "map-pin",
    "map",
    "maximize-2",
    "meh",
    "memory-stick",
    "menu",
    "merge",
    "message-square",
    "message-square-diff",
    "message-square-warning",
    "mic-off",
    "mic",
    "minimize-2",
    "minus",
    "monitor",
    "moon",
    "mouse-pointer-2",
    "move",
    "move-up-right",
    "music",
    "network",
    "notebook-pen",
    "octagon-alert",
    "package",
    "palette",
    "panel-bottom",
    "panel-left",
    "panel-right",
    "paperclip",
    "pause",
    "pen-line",
    "pen-tool",
    "pencil",
    "phone-off",
    "phone",
    "picture-in-picture-2",
    "pipette",
    "pin-off",
    "pin",
    "play",
    "plus",
    "power",
    "printer",
    "puzzle",
    "quote",
    "redo-2",
    "redo-dot",
    "refresh-cw",
    "regex",
    "repeat",
    "repeat-1",
    "reply",
    "reply-all",
    "rocket",
    "rotate-ccw",
    "rotate-cw",
    "rows-2",
    "save",
    "scissors",
    "screen-share",
    "screen-share-off",
    "search",
    "search-x",
    "send",
    "server",
    "settings",
    "shapes",
    "share-2",
    "shield",
    "shuffle",
    "skip-back",
    "skip-forward",
    "slash",
    "sliders-horizontal",
    "smartphone",
    "smile",
    "smile-plus",
    "sparkles",
    "spline",
    "square-check",
    "square",
    "square-function",
    "square-pen",
    "square-round-corner",
    "star",
    "step-forward",
    "sticky-note",
    "strikethrough",
    "sun",
    "table",
    "tag",
    "target",
    "terminal",
    "thumbs-down",
    "thumbs-up",
    "timer",
    "trash-2",
    "trending-down",
    "trending-up",
    "triangle-alert",
    "type",
    "underline",
    "undo-2",
    "upload",
    "user",
    "user-plus",
    "users",
    "variable",
    "video-off",
    "video",
    "volume",
    "volume-1",
    "volume-2",
    "volume-x",
    "wallet",
    "wand-sparkles",
    "whole-word",
    "wifi-off",
    "wifi",
    "workflow",
    "wrench",
    "x",
    "zap",
    "zoom-in",
    "zoom-out",};

// Whether the app's asset source holds each icon path of the app's own that was drawn.
struct IconCheckCache {
  // Holds failures as well as successes, keyed by the full asset path. Nothing here removes an
  // entry, so a path once found missing keeps drawing as image-off even if the asset source could
  // supply it later.
  std::map<std::string, bool, std::less<>> present;
};

// Asks the asset source once per path; a path it lacks or fails to give is logged once.
bool app_icon_present(const std::string& path, App& app) {
  const IconCheckCache& cache = app.default_global<IconCheckCache>();
  if (auto known = cache.present.find(path); known != cache.present.end()) return known->second;
  // Stays false on each of the three failures below: no asset source at all, a load that returns
  // an error, and a load that succeeds but finds no such file.
  bool present = false;
  const ulvo_gui::AssetSource* assets = ulvo_gui::asset_source(app);
  if (!assets) {
    ulvo_base::log::error(kTarget, "ulvo: icon {} is not in the app's asset source", path);
  } else if (auto loaded = assets->load(path); !loaded) {
    ulvo_base::log::error(kTarget, "ulvo: icon {} failed to load: {}", path, loaded.error().chain());
  } else if (!*loaded) {
    ulvo_base::log::error(kTarget, "ulvo: icon {} is not in the app's asset source", path);
  } else {
    present = true;  // the bytes are not kept: the framework reads the file when it draws
  }
  // The result is stored whether good or bad. Without the stored failures, a missing icon would be
  // loaded and logged again each time it is rendered. `cache` above is a const reference, so the
  // write goes through the global's update call.
  app.update_default_global<IconCheckCache>([&](IconCheckCache& checked, App&) { checked.present[path] = present; });
  return present;
}

// Built on the first call and kept for the rest of the program. `icon_path` returns views into
// these strings, so they need storage that outlives the call; a string joined on the spot would
// leave the view dangling.
const std::array<std::string, kIconCount>& icon_paths() {
  static const std::array<std::string, kIconCount> paths = [] {
    std::array<std::string, kIconCount> out;
    for (std::size_t i = 0; i < kIconCount; ++i) out[i] = "icons/" + std::string(kIconNames[i]) + ".svg";
    return out;
  }();
  return paths;
}

}  // namespace

std::string_view icon_file_name(IconName name) {
  auto index = static_cast<std::size_t>(name);
  // `None` equals `kIconCount`, so it fails the bound check and gives an empty view, as does any
  // larger value cast to `IconName`.
  return index < kIconCount ? kIconNames[index] : std::string_view();
}

std::string_view icon_path(IconName name) {
  auto index = static_cast<std::size_t>(name);
  return index < kIconCount ? std::string_view(icon_paths()[index]) : std::string_view();
}

// `None` is accepted and gives an empty path still marked as embedded, so `render` neither checks
// it nor replaces it with image-off. Callers with an optional icon test for `None` first, as
// `DragGhost::render` does.
Icon::Icon(IconName name) : Icon(std::string(icon_path(name)), true) {}

// Passing false makes `render` check the path, even if it happens to name one of the embedded
// files.
Icon Icon::from_path(std::string path) { return Icon(std::move(path), false); }

AnyElement Icon::render(Window&, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  // Path, colour and hover are worked on as locals, so the fallback below can replace them without
  // touching the fields.
  std::string path = path_;
  ulvo_gui::Hsla color = color_.value_or(theme.palette.fg);
  auto group_hover = group_hover_;
  // Embedded icons need no check: the library's initialisation proved the source holds them.
  if (!embedded_ && !app_icon_present(path_, app)) {
    // Image-off is itself an embedded icon, so the replacement needs no check of its own.
    path = std::string(icon_path(IconName::ImageOff));
    color = theme.palette.danger;
    // Dropping the hover colour keeps the danger colour in place while the group is hovered.
    group_hover.reset();
  }
  float side = motion::spinner::glyph_side_rems(size_, theme.text_scale);
  auto glyph = ulvo_gui::svg().path(std::move(path)).size_full();
  // An icon with no rotation and a scale of 1 gets no transform at all. Setting either one applies
  // both, with 0 radians standing in for an unset rotation.
  if (rotation_ || scale_ != 1.0f) glyph = std::move(glyph).scale(scale_).rotate(rotation_.value_or(0));
  // `flex_none` keeps a crowded row from squeezing the square. The colour is set on the box and
  // not on the svg, so the hover style below can change it by restyling the box alone.
  auto box = ulvo_gui::div().flex_none().flex_basis(ulvo_gui::auto_length()).w(ulvo_gui::rems(side))
                 .h(ulvo_gui::rems(side)).text_color(color);
  if (group_hover) {
    // Copied into the closure by value, since `group_hover` is a local that is gone once `render`
    // returns.
    ulvo_gui::Hsla hovered = group_hover->second;
    box = std::move(box).group_hover(group_hover->first,
                                     [hovered](ulvo_gui::StyleRefinement s) { return std::move(s).text_color(hovered); });
  }
  return AnyElement(std::move(box).child(std::move(glyph)));
}

}  // namespace ulvo_components::primitives::icon
