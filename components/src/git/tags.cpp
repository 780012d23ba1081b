/*
 * Turns tags and stashes into ref rows: each row function gathers a title, details, buttons and an
 * optional click, and hands them to refs::ref_row, which does the drawing. A tag is known by its
 * name, a stash by its position, and that key serves for the element id, the callback's argument
 * and the selection alike. The lists' render methods only stack these rows in a column, comparing
 * each key with the selected one.
 */
#include "components/src/git/tags.h"

#include <utility>

#include "components/src/i18n.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::git::tags {
namespace {

using primitives::icon::IconName;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::ElementId;
using ulvo_gui::Window;

// The order in which a stash row's buttons are added.
constexpr StashAction kStashActions[] = {StashAction::Apply, StashAction::Pop, StashAction::Drop};

IconName stash_action_icon(StashAction action) {
  switch (action) {
    case StashAction::Apply: return IconName::Download;
    case StashAction::Pop: return IconName::Upload;
    case StashAction::Drop: return IconName::Trash2;
  }
  // Reached only by a value outside the enumerators, as are the last returns of the two functions
  // below; all three then answer as for Apply.
  return IconName::Download;
}

}  // namespace

std::string_view stash_action_id(StashAction action) {
  switch (action) {
    case StashAction::Apply: return "apply";
    case StashAction::Pop: return "pop";
    case StashAction::Drop: return "drop";
  }
  return "apply";
}

std::string_view stash_action_key(StashAction action) {
  switch (action) {
    case StashAction::Apply: return "git.stash.apply";
    case StashAction::Pop: return "git.stash.pop";
    case StashAction::Drop: return "git.stash.drop";
  }
  return "git.stash.apply";
}

std::string stash_name(std::size_t n) { return "stash@{" + std::to_string(n) + "}"; }

std::vector<std::string> tag_details(const TagItem& item) {
  // A target shorter than 7 characters is kept whole, since substr stops at its end. tag_row takes
  // the two texts by position, so their order matters.
  return {std::string(item.target.view().substr(0, 7)), item.text.str()};
}

AnyElement tag_row(ElementId list_id, const TagItem& item, bool selected, const TagFn& on_select, App& app) {
  const std::string name = item.name.str();
  std::optional<refs::RowClick> click;
  // Without a callback the click stays empty, and the selected flag, which travels inside it, is
  // dropped as well.
  if (on_select) click = refs::RowClick{name, refs::bind_name(on_select, name), selected};
  // The short hash gives way before the date.
  std::vector<std::string> texts = tag_details(item);
  std::vector<lists::row_line::Part> details{refs::ref_detail(std::move(texts[0]), 2), refs::ref_detail(std::move(texts[1]), 1, true)};
  // The id is built from the name under the list's id, so names must differ within a list. A tag
  // without a message passes an empty subtitle, but its details keep the second line in place.
  return refs::ref_row(ElementId(list_id, ulvo_gui::element_id("tag-{}", name)), refs::ref_title(name, app),
                       {}, item.message.value_or(SharedText()), std::move(details), IconName::Tag, std::move(click), app);
}

AnyElement stash_row(ElementId list_id, std::size_t n, const StashItem& item, bool selected, const IndexFn& on_select,
                     const ActionFn& on_action, App& app) {
  const std::string title = stash_name(n);
  const SharedText subtitle(i18n::translate(app, "git.stash.on", {{"message", item.message.view()}, {"branch", item.branch.view()}}));
  std::vector<AnyElement> buttons;
  if (on_action) {
    for (StashAction action : kStashActions) {
      // The callback holds its own share of `on_action`, so it can outlive this call. It also
      // fixes `n` as of this draw: after the stack shifts, rows must be drawn anew for their
      // buttons to carry the new positions.
      refs::RefAction button{std::string(stash_action_id(action)), std::string(stash_action_key(action)),
                             stash_action_icon(action),
                             std::make_shared<const std::function<void(Window&, App&)>>(
                                 [on_action, n, action](Window& window, App& app) { (*on_action)(n, action, window, app); })};
      auto element = refs::ref_action_button(
          button, ElementId(list_id, ulvo_gui::element_id("stash-{}-{}", n, stash_action_id(action))), app);
      if (element) buttons.push_back(std::move(*element));
    }
  }
  std::optional<refs::RowClick> click;
  if (on_select) {
    auto select = std::make_shared<const std::function<void(Window&, App&)>>(
        [on_select, n](Window& window, App& app) { (*on_select)(n, window, app); });
    // The title alone tells only the position, so the label adds the subtitle.
    click = refs::RowClick{title + " " + subtitle.str(), std::move(select), selected};
  }
  return refs::ref_row(ElementId(list_id, ulvo_gui::element_id("stash-{}", n)), refs::ref_title(title, app), std::move(buttons),
                       subtitle, {refs::ref_detail(item.text.str(), 1, true)}, IconName::Archive, std::move(click), app);
}

AnyElement TagList::render(Window&, App& app) {
  auto list = refs::ref_list_column(app);
  for (const TagItem& item : tags_) {
    list = std::move(list).child(tag_row(list_id_, item, selected_ && *selected_ == item.name.view(), on_select_, app));
  }
  return AnyElement(std::move(list));
}

AnyElement StashList::render(Window&, App& app) {
  auto list = refs::ref_list_column(app);
  for (std::size_t n = 0; n < stashes_.size(); ++n) {
    // An empty selection equals no position, not even 0, so no row is marked until one is chosen.
    list = std::move(list).child(stash_row(list_id_, n, stashes_[n], selected_ == n, on_select_, on_action_, app));
  }
  return AnyElement(std::move(list));
}

}  // namespace ulvo_components::git::tags
