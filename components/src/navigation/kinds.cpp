/*
 * Turns the command groups and the typed query into the palette's overlay, anew on each render.
 * `render_command_palette` reads the query from a field kept in window state, has `rank_commands`
 * choose and order the commands, and copies them into the rows of a view. `focus_takeover_layer`
 * then moves focus into the field, wraps the dismiss and pick handlers so that each acts once, and
 * places the view on a scrim. The ranked sections point into the groups, which must stay unchanged
 * until the rows are built.
 */
#include "components/src/navigation/kinds.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "components/src/i18n.h"
#include "components/src/primitives/backdrop.h"
#include "components/src/primitives/focus.h"
#include "components/src/theme.h"
#include "components/src/typography/inlines.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/text.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::navigation::palette::kinds {

namespace {

using forms::text::TextInput;
using forms::text::TextInputContext;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::Window;

constexpr std::string_view kTarget = "ulvo_components::navigation::palette::kinds";

// The panel hangs this far below the window's top: clear of a title bar of that height.
constexpr float kTopMarginRems = 2.375f;

// Returns the first command with the id, in group order, or null. The pointer refers into
// `groups`.
const PaletteCommand* find_command(const std::vector<PaletteGroup>& groups, std::string_view id) {
  for (const PaletteGroup& group : groups)
    for (const PaletteCommand& command : group.commands)
      if (command.id == id) return &command;
  return nullptr;
}

// Whether the palette drawn under an id has picked a row.
struct Picked {
  bool done = false;
};

}  // namespace

std::vector<RankedSection> rank_commands(const std::vector<PaletteGroup>& groups, const std::vector<std::string>& recent,
                                         std::string_view query, ElementId palette, const App& app) {
  std::vector<RankedSection> sections;
  // Without a query nothing is scored: the order is the caller's, and the default matches have no
  // ranges, so no label is highlighted. A recent command is listed a second time in its own group.
  if (query.empty()) {
    RankedSection recents{i18n::translate(app, "palette.recent"), {}};
    for (const std::string& id : recent) {
      const PaletteCommand* command = find_command(groups, id);
      // A stored id may outlive its command. It costs one row, not the whole section.
      if (!command) {
        ulvo_base::log::error(kTarget, "command palette {}: recent {} is gone", palette, id);
        continue;
      }
      recents.commands.push_back({command, {}});
    }
    if (!recents.commands.empty()) sections.push_back(std::move(recents));
    for (const PaletteGroup& group : groups) {
      if (group.commands.empty()) continue;
      RankedSection section{group.title, {}};
      for (const PaletteCommand& command : group.commands) section.commands.push_back({&command, {}});
      sections.push_back(std::move(section));
    }
    return sections;
  }

  // The recent list plays no part once something is typed; a command is found through its group
  // alone.
  for (const PaletteGroup& group : groups) {
    RankedSection section{group.title, {}};
    for (const PaletteCommand& command : group.commands)
      if (std::optional<FuzzyMatch> match = fuzzy_match(query, command.label)) section.commands.push_back({&command, std::move(*match)});
    if (section.commands.empty()) continue;
    // Higher scores come first, and among equal scores the shorter label, counted in bytes: with
    // the same score "Save" (4) precedes "Save As" (7). What is still equal keeps its order in the
    // group.
    std::stable_sort(section.commands.begin(), section.commands.end(), [](const RankedCommand& a, const RankedCommand& b) {
      if (a.match.score != b.match.score) return a.match.score > b.match.score;
      return a.command->label.size() < b.command->label.size();
    });
    sections.push_back(std::move(section));
  }
  // `front()` is valid because sections without matches were skipped above, and it is the
  // section's best match because its commands are already sorted. Groups with equal best scores
  // keep the caller's order.
  std::stable_sort(sections.begin(), sections.end(), [](const RankedSection& a, const RankedSection& b) {
    return a.commands.front().match.score > b.commands.front().match.score;
  });
  return sections;
}

// Turns the ranges into consecutive runs, plain and lit, measured in bytes. The ranges must be in
// ascending order and must not overlap. For "Open" with ranges 0–1 and 2–3 the runs are 1 lit, 1
// plain, 1 lit, 1 plain. Without ranges there are no runs, and the label is shown in the
// surrounding style.
AnyElement highlighted_label(std::string label, const std::vector<ByteRange>& ranges, const App& app) {
  ulvo_gui::TextStyleRefinement lit;
  lit.color = app.global<theme::Theme>().palette.accent;
  lit.weight = 600;
  std::vector<ulvo_gui::StyledRun> runs;
  std::size_t at = 0;
  for (const ByteRange& range : ranges) {
    // Skipped when a range starts where the last one ended, so no run of length 0 is made.
    if (range.start > at) runs.push_back({static_cast<std::uint32_t>(range.start - at), {}});
    runs.push_back({static_cast<std::uint32_t>(range.end - range.start), lit});
    at = range.end;
  }
  // Runs cover the whole text: the rest keeps the surrounding style.
  if (!runs.empty() && at < label.size()) runs.push_back({static_cast<std::uint32_t>(label.size() - at), {}});
  return AnyElement(ulvo_gui::styled_text(std::move(label), std::move(runs)));
}

AnyElement focus_takeover_layer(PaletteView view, Window& window, App& app) {
  // Kept under the palette's id, so later frames work with the same focus handle and the same
  // `handed_back` flag.
  auto takeover = primitives::focus::take_focus(ElementId(view.id, "takeover"), window, app);
  ulvo_gui::FocusHandle own = takeover.read(app).focus;
  // Whenever the overlay's own handle holds focus (first of all when it has just taken it), the
  // query field gets it.
  if (own.is_focused(window)) view.query.read(app).focus_handle.focus(window);
  // A second press on a row can reach the palette again before the frame that drops it: it
  // dismisses once, and a pick runs its command once while the palette is drawn.
  Callback dismiss = overlays::dialog::shared_callback([takeover, close = view.on_dismiss](Window& w, App& cx) {
    if (takeover.read(cx).handed_back) return;
    // Focus goes back before the caller's handler runs, so that handler can move focus elsewhere
    // without having it overridden here.
    primitives::focus::hand_back_focus(takeover, w, cx);
    if (close) (*close)(w, cx);
  });
  view.on_dismiss = dismiss;
  // Wrapped only when set, so the view can still tell that there is no pick handler.
  if (view.on_pick) {
    auto picked = window.use_keyed_state<Picked>(ElementId(view.id, "picked"), Picked{});
    view.on_pick = std::make_shared<const PickHandler::element_type>(
        [picked, pick = view.on_pick](const std::string& row, Window& w, App& cx) {
          if (picked.read(cx).done) return;
          // Marked before the handler runs, so a pick that arrives while it is running is ignored
          // too.
          picked.update(cx, [](Picked& once, ulvo_gui::Context<Picked>&) { once.done = true; });
          (*pick)(row, w, cx);
        });
  }
  // Copied now, because `view` is moved away in the next statement and the scrim still needs the
  // id.
  ElementId id = view.id;

  auto scope = primitives::focus::FocusScope(own).trap().child(render_palette(std::move(view), window, app));
  // The scope stands on the backdrop, as a dialog's card does, so that the scrim is under the
  // panel. The band across the top that centres it takes presses beside the panel for the scrim.
  auto band = div()
                  .w_full()
                  .flex_row()
                  .justify_center()
                  .pt(ulvo_gui::rems(kTopMarginRems))
                  .on_mouse_down(ulvo_gui::MouseButton::Left,
                                 [dismiss](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch&, Window& w, App& cx) {
                                   (*dismiss)(w, cx);
                                 })
                  .child(std::move(scope));
  // Scrim and band call the same dismiss, so a press that reaches both closes the palette once.
  return AnyElement(primitives::backdrop::Backdrop(ElementId(id, "scrim"))
                        .placement(primitives::backdrop::BackdropPlacement::Top)
                        .on_dismiss([dismiss](Window& w, App& cx) { (*dismiss)(w, cx); })
                        .child(std::move(band)));
}

AnyElement render_command_palette(CommandPalette& palette, Window& window, App& app) {
  std::string placeholder = i18n::translate(app, "palette.command.placeholder");
  // The field lives in window state, not in the component, so the typed text survives the
  // rebuilding of the palette. The placeholder is set when the field is created.
  auto query = window.use_keyed_state<TextInput>(ElementId(palette.id_, "query"), [&](TextInputContext& cx) {
    return forms::text::text_input_placeholder(forms::text::text_input_new(window, cx), placeholder);
  });

  PaletteView view;
  view.id = palette.id_;
  view.empty_text = i18n::translate(app, "palette.command.empty");
  view.query = query;
  view.on_dismiss = palette.on_dismiss_;
  view.on_pick = palette.on_pick_;
  // The entries point into `palette.groups_`, which outlives this loop.
  for (RankedSection& ranked : rank_commands(palette.groups_, palette.recent_, query.read(app).text, palette.id_, app)) {
    PaletteSection section{{}, std::move(ranked.title)};
    for (const RankedCommand& entry : ranked.commands) {
      const PaletteCommand& command = *entry.command;
      // Id and label are copied, so the finished view holds no pointers into the groups. The label
      // goes in twice, as plain text and as the highlighted element.
      PaletteRow row{command.id, command.label, highlighted_label(command.label, entry.match.ranges, app), std::nullopt,
                     std::nullopt, command.icon};
      if (command.keys) row.keys = AnyElement(typography::inlines::KbdCombo(*command.keys));
      section.rows.push_back(std::move(row));
    }
    view.sections.push_back(std::move(section));
  }
  return focus_takeover_layer(std::move(view), window, app);
}

AnyElement CommandPalette::render(Window& window, App& app) { return render_command_palette(*this, window, app); }

}  // namespace ulvo_components::navigation::palette::kinds
