/*
 * Draws a search field and, while it is focused and empty, a popup of recent queries built with
 * `options_list`. Whether the list shows is worked out anew on each render from the input's text
 * and focus, so there is no open flag to keep in step. The one thing kept between renders is the
 * field's bounds, stored at prepaint and read by the next render to place the list. A pick goes
 * through `pick_recent`, which fills the input before it tells the owner.
 */
#include "components/src/forms/search.h"

#include "components/src/forms/input.h"
#include "components/src/forms/options.h"
#include "components/src/primitives/icon.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::forms::search {

using options::SelectOption;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::ElementId;
using ulvo_gui::Window;

namespace {

constexpr const char* kLogTarget = "ulvo_components::forms::search";

// One row per query, the query as both value and label; equal queries stay two rows.
std::vector<SelectOption> query_rows(const std::vector<std::string>& recent) {
  std::vector<SelectOption> rows;
  rows.reserve(recent.size());
  for (const std::string& query : recent) {
    SelectOption row;
    row.value = query;
    row.label = query;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

void pick_recent(const std::string& query, const ulvo_gui::Entity<text::TextInput>& input, const QueryCallback& on_pick,
                 Window& window, App& app) {
  ulvo_base::log::info(kLogTarget, "search input: recent {}", query);
  // The text is set before the callback runs, so an owner that reads the input there already finds
  // the query. A non-empty query also makes the next render leave the list out.
  input.update(app, [&](text::TextInput& self, text::TextInputContext& cx) { text::text_input_set_text(self, query, cx); });
  if (on_pick) (*on_pick)(query, window, app);
}

AnyElement SearchInput::render(Window& window, App& app) {
  const theme::Palette& palette = app.global<theme::Theme>().palette;
  // Keyed by the field's id, so the bounds outlive this element, which is rebuilt on each render.
  auto measured = window.use_keyed_state<Bounds>(id_, Bounds{});
  const text::TextInput& field = input_.read(app);
  bool shown = !recent_.empty() && field.text.empty() && field.focus_handle.is_focused(window);

  auto root = ulvo_gui::div()
                  .id(id_)
                  .relative()
                  .flex()
                  .flex_col()  // the field takes the width it is given
                  .child(input::Input(input_)
                             .size(size_)
                             .clearable()
                             .invalid(false)
                             .leading(AnyElement(primitives::icon::Icon(primitives::icon::IconName::Search)
                                                     .color(palette.fg_subtle))))
                  // The list is placed by the field's bounds of the previous frame.
                  .on_prepaint([measured](Bounds bounds, Window&, App& cx) {
                    measured.update(cx, [&](Bounds& stored, ulvo_gui::Context<Bounds>&) { stored = bounds; });
                  });
  if (!shown) return AnyElement(std::move(root));

  // The rows only borrow what the list is built from, and the picks need the queries later.
  auto recent = std::make_shared<const std::vector<std::string>>(std::move(recent_));
  std::vector<SelectOption> rows = query_rows(*recent);
  options::OptionsList list;
  list.id = ElementId(id_, "recent");
  // This span points into the local `rows`, which must stay alive until `options_list` returns.
  list.options = rows;
  list.anchor = measured.read(app);
  list.on_pick = options::pick_callback(
      [recent, input = input_, on_pick = on_pick_](std::size_t row, Window& w, App& cx) {
        // The closure shares ownership of the queries, so the row index still refers to the list
        // that was drawn, even if the owner has since passed another one.
        if (row < recent->size()) pick_recent((*recent)[row], input, on_pick, w, cx);
      });
  return AnyElement(std::move(root).child(options::options_list(std::move(list), window, app)));
}

}  // namespace ulvo_components::forms::search
