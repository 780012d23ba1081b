#pragma once
// The tag and stash lists: columns of ref rows for a repository's tags and stashes. The owner
// holds the items and the selection; clicks come back through callbacks. Every stash row offers
// Apply, Pop and Drop, whose clicks do not select the row.
//
//   StashList("tree-stashes", stashes).selected(0).on_select(pick).on_action(run)

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/src/component.h"
#include "components/src/git/diff.h"
#include "components/src/git/refs.h"
#include "libs/ulvo-gui/element_id.h"

namespace ulvo_components::git::tags {

using diff::SharedText;

struct TagItem {
  SharedText name;
  SharedText target;  // the full hash the tag points at
  SharedText text;    // a short text among the row's details
  std::optional<SharedText> message;
};

struct StashItem {
  SharedText message;
  SharedText branch;  // the branch the stash was made on
  SharedText text;    // the row's detail
};

enum class StashAction : std::uint8_t { Apply = 0, Pop = 1, Drop = 2 };
// "apply", "pop", "drop": the button's id after its row's.
std::string_view stash_action_id(StashAction action);
// `git.stash.apply`, `git.stash.pop`, `git.stash.drop`.
std::string_view stash_action_key(StashAction action);

// "stash@{n}", the git name of the stash at position n.
std::string stash_name(std::size_t n);
// A tag row's details: the target's first 7 characters, then the item's text.
std::vector<std::string> tag_details(const TagItem& item);

using TagFn = refs::NameFn;
using IndexFn = std::shared_ptr<const std::function<void(std::size_t n, ulvo_gui::Window&, ulvo_gui::App&)>>;
using ActionFn =
    std::shared_ptr<const std::function<void(std::size_t n, StashAction action, ulvo_gui::Window&, ulvo_gui::App&)>>;

// One row of the tag list `list_id`, and one of the stash list `list_id` (the stash at position
// n): the lists draw each of their rows so, and an owner that draws only the rows in view (a
// uniform list) draws them one by one.
ulvo_gui::AnyElement tag_row(ulvo_gui::ElementId list_id, const TagItem& item, bool selected, const TagFn& on_select,
                             ulvo_gui::App& app);
ulvo_gui::AnyElement stash_row(ulvo_gui::ElementId list_id, std::size_t n, const StashItem& item, bool selected,
                               const IndexFn& on_select, const ActionFn& on_action, ulvo_gui::App& app);

class TagList : public component::Component<TagList> {
 public:
  TagList(ulvo_gui::ElementId id, std::vector<TagItem> tags) : list_id_(id), tags_(std::move(tags)) {}

  TagList selected(std::string name) && { return set(selected_, std::optional(std::move(name))); }
  TagList on_select(TagFn fn) && { return set(on_select_, std::move(fn)); }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId list_id_;
  std::vector<TagItem> tags_;
  std::optional<std::string> selected_;
  TagFn on_select_;
};

class StashList : public component::Component<StashList> {
 public:
  // The stashes in stack order, stash@{0} first.
  StashList(ulvo_gui::ElementId id, std::vector<StashItem> stashes) : list_id_(id), stashes_(std::move(stashes)) {}

  StashList selected(std::size_t n) && { return set(selected_, std::optional(n)); }
  StashList on_select(IndexFn fn) && { return set(on_select_, std::move(fn)); }
  StashList on_action(ActionFn fn) && { return set(on_action_, std::move(fn)); }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId list_id_;
  std::vector<StashItem> stashes_;
  std::optional<std::size_t> selected_;
  IndexFn on_select_;
  ActionFn on_action_;
};

}  // namespace ulvo_components::git::tags
