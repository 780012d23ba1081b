/*
 * Builds the Branches tab from the current repository's stored ref listing. render_branches_tab
 * first deals with a missing repository, a failed read and a listing not there yet, then takes its
 * rows from ref_rows_of, which calls make_ref_rows when the kept rows belong to another listing.
 * The rows are drawn as one list made of three runs, whose order has to agree with the row numbers
 * in `subtitled`. Clicks reach the workspace through a weak handle, so a callback that outlives it
 * does nothing.
 */
#include "apps/ulvo-tree/src/history/branches_tab.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "apps/ulvo-tree/src/dialogs/ask_forms.h"
#include "apps/ulvo-tree/src/dialogs/ref_commands.h"
#include "apps/ulvo-tree/src/history/refs_pane.h"
#include "apps/ulvo-tree/src/panes/pane_parts.h"
#include "apps/ulvo-tree/src/workspace/history/hist_state.h"
#include "apps/ulvo-tree/src/workspace/opening.h"
#include "apps/ulvo-tree/src/workspace/refs/refs_records.h"
#include "components/src/buttons/button.h"
#include "components/src/feedback/states.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/uniform_list.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

namespace gitrefs = ulvo_components::git::refs;
namespace gittags = ulvo_components::git::tags;
using hist::RefEntry;
using hist::RefKind;
using ulvo_components::git::diff::SharedText;
using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::Window;
using ulvo_ui::i18n::tr;

namespace {

// An em dash stands in for a date that is not known.
SharedText date_text(const std::optional<std::int64_t>& date) {
  return date ? format_commit_date(*date) : SharedText("\u2014");
}

// Unset counts become 0 and 0, so a branch without an upstream, or with a deleted one, has the
// same numbers as a branch level with its upstream.
gitrefs::BranchEntry branch_entry(const RefEntry& ref) {
  const auto counts = ref.ahead_behind.value_or(std::pair<std::uint64_t, std::uint64_t>{0, 0});
  return {counts.first, counts.second, SharedText(ref.short_name), SharedText(ref.subject), date_text(ref.date), ref.is_head};
}

// A message is passed on just for annotated tags, as a lightweight tag has no tag_subject.
gittags::TagItem tag_item(const RefEntry& ref) {
  std::optional<SharedText> message;
  if (ref.tag_subject) message = SharedText(*ref.tag_subject);
  return {SharedText(ref.short_name), SharedText(ref.oid), date_text(ref.date), std::move(message)};
}

using NameAction = std::function<void(Ruvo&, std::string_view, Window&, TreeContext&)>;

// A list callback that runs `act` on the workspace while it exists.
gitrefs::NameFn on_name(const ulvo_gui::WeakEntity<Ruvo>& weak, NameAction act) {
  // The callback is shared, so rows built later can copy the pointer and not the function. The
  // inner lambda borrows the name and the window by reference, so it must run before with_tree
  // returns.
  return std::make_shared<const std::function<void(std::string_view, Window&, App&)>>(
      [weak, act = std::move(act)](std::string_view name, Window& window, App& app) {
        with_tree(weak, app, [&](Ruvo& state, TreeContext& cx) { act(state, name, window, cx); });
      });
}

// The kind is stored with the name because a branch and a tag may both be called "v1"; picked_name
// compares the two together, so just the row in the right list is marked.
gitrefs::NameFn picks(const ulvo_gui::WeakEntity<Ruvo>& weak, RefKind kind) {
  return on_name(weak, [kind](Ruvo& tree, std::string_view name, Window&, TreeContext& cx) {
    select_ref(tree, static_cast<std::uint8_t>(kind), std::string(name), cx);
  });
}

gitrefs::NameFn switches(const ulvo_gui::WeakEntity<Ruvo>& weak, bool remote) {
  return on_name(weak, [remote](Ruvo& tree, std::string_view name, Window&, TreeContext& cx) {
    moves::switch_branch(tree, std::string(name), remote, cx);
  });
}

std::optional<std::string> picked_name(const OpenRepo& repo, RefKind kind) {
  if (!repo.refs_state->selected_ref || repo.refs_state->selected_ref->kind != static_cast<std::uint8_t>(kind)) return std::nullopt;
  return repo.refs_state->selected_ref->name;
}

// Where "New Branch…" starts a branch: the branch the pane shows, by its full name; HEAD (none)
// when no branch is shown.
std::optional<std::string> shown_branch(const Ruvo& tree) {
  const RefEntry* shown = shown_ref(tree);
  // A shown tag counts as no branch. The full name is returned because "refs/heads/v1" cannot be
  // mistaken for a tag of the same short name.
  if (!shown || (shown->kind != RefKind::Branch && shown->kind != RefKind::RemoteBranch)) return std::nullopt;
  return shown->full_name;
}

}  // namespace

// Local branches and tags are reordered through pointers, since the listing itself is const and
// has to stay as it was read. The pointers are used only while `refs` is alive, within this call.
RefRows make_ref_rows(const std::vector<RefEntry>& refs) {
  RefRows rows;
  std::vector<const RefEntry*> locals, tags;
  for (const auto& ref : refs) {
    if (ref.kind == RefKind::Branch) locals.push_back(&ref);
    if (ref.kind == RefKind::RemoteBranch) rows.remote.push_back(branch_entry(ref));
    if (ref.kind == RefKind::TagRef) tags.push_back(&ref);
  }
  // A stable partition moves the checked-out branch to the front and leaves the others in git's
  // order. With HEAD detached no entry matches and nothing moves.
  std::stable_partition(locals.begin(), locals.end(), [](const RefEntry* ref) { return ref->is_head; });
  // Dates 300, none and 500 come out as 500, 300, none. Two undated tags compare as equal, which
  // keeps the ordering valid for the sort and leaves them in git's order.
  std::stable_sort(tags.begin(), tags.end(), [](const RefEntry* a, const RefEntry* b) {
    if (!a->date || !b->date) return a->date.has_value() && !b->date.has_value();
    return *a->date > *b->date;
  });
  for (const RefEntry* ref : locals) rows.local.push_back(branch_entry(*ref));
  for (const RefEntry* ref : tags) rows.tags.push_back(tag_item(*ref));
  // One flag per row, in the order the runs are drawn: local, remote, tags. With two local rows
  // that have no subject and a first remote row that has one, the index stored is 2; when no row
  // has a second line the list stays empty.
  std::vector<bool> subtitled;
  for (const auto* list : {&rows.local, &rows.remote}) {
    for (const auto& row : *list) subtitled.push_back(!row.subject.view().empty());
  }
  for (const auto& tag : rows.tags) subtitled.push_back(tag.message && !tag.message->view().empty());
  if (auto first = std::find(subtitled.begin(), subtitled.end(), true); first != subtitled.end()) {
    rows.subtitled.push_back(static_cast<std::size_t>(first - subtitled.begin()));
  }
  return rows;
}

std::shared_ptr<const RefRows> ref_rows_of(const OpenRepo& repo, const std::vector<RefEntry>& refs) {
  // A stored listing is a new vector, allocated while the one before still stood, and no read
  // stores twice under one generation: the three together tell listings apart.
  const RefRows* kept = repo.refs_state->ref_rows.get();
  // For empty listings the address may be null and the count is 0 for both, so there the
  // generation is what tells them apart.
  if (!kept || kept->listing != refs.data() || kept->count != refs.size() || kept->generation != repo.refs_state->refs_generation) {
    // The new rows are stamped with their listing before they are stored. Replacing the pointer
    // does not disturb rows still in use, since whoever draws them holds a share.
    auto made = std::make_shared<RefRows>(make_ref_rows(refs));
    made->listing = refs.data();
    made->count = refs.size();
    made->generation = repo.refs_state->refs_generation;
    repo.refs_state->ref_rows = std::move(made);
  }
  return repo.refs_state->ref_rows;
}

AnyElement render_branches_tab(const ulvo_gui::Entity<Ruvo>& tree, Window&, App& app) {
  using ulvo_components::buttons::button::Button;
  using ulvo_components::buttons::button::ButtonSize;
  const Ruvo& state = tree.read(app);
  const OpenRepo* repo = state.current ? find_repo(state, *state.current) : nullptr;
  if (!repo) return AnyElement(ulvo_gui::div());
  if (const auto* failed = std::get_if<ReadFailed>(&repo->refs_state->refs)) {
    return AnyElement(ulvo_components::feedback::states::ErrorView(
                          "tree-refs-error", ulvo_components::primitives::icon::IconName::TriangleAlert,
                          tr(app, "tree.refs.unread"))
                          .detail(failed->error));
  }
  const auto* refs = std::get_if<std::vector<RefEntry>>(&repo->refs_state->refs);
  // Neither failed nor read: there is no listing to draw yet, so the body stays blank.
  if (!refs) return AnyElement(ulvo_gui::div());
  const std::shared_ptr<const RefRows> rows = ref_rows_of(*repo, *refs);
  const auto weak = tree.downgrade();
  // The helper borrows from this frame, but the click handler it makes outlives the frame and so
  // copies the weak handle and the flag. The branch to start from is looked up at the click, not
  // when the button was drawn.
  auto opens = [&](const char* id, const char* key, bool tag) {
    return Button(id, tr(app, key)).size(ButtonSize::Small).on_click(
        [weak, tag](const ulvo_gui::ClickEvent&, Window& clicked_in, App& owner) {
          with_tree(weak, owner, [&](Ruvo& state, TreeContext& cx) {
            if (tag) {
              open_tag_form(state, std::nullopt, clicked_in, cx);
            } else {
              open_branch_form(state, shown_branch(state), clicked_in, cx);
            }
          });
        });
  };
  const gitrefs::BranchCalls local{.on_switch = switches(weak, false),
                                   .on_delete = on_name(weak, [](Ruvo& tree, std::string_view name, Window&, TreeContext& cx) {
                                     moves::delete_branch(tree, std::string(name), false, cx);
                                   }),
                                   .on_select = picks(weak, RefKind::Branch)};
  // Remote rows get no delete action, and their switch is told that the name belongs to a remote
  // branch.
  const gitrefs::BranchCalls remote{.on_switch = switches(weak, true), .on_delete = nullptr,
                                    .on_select = picks(weak, RefKind::RemoteBranch)};
  const gittags::TagFn tag_picked = picks(weak, RefKind::TagRef);
  // Called while the runs are being built, so each row builder holds a copy of the picked name and
  // no pointer to the repository.
  const auto picked = [repo](RefKind kind) { return picked_name(*repo, kind).value_or(std::string()); };
  // An empty name is no ref's: it picks nothing.
  ulvo_gui::RowRuns runs;
  // The builders share ownership of the rows, so a listing replaced later cannot free rows that
  // this list still has to build. The three runs must be added in the order `subtitled` was
  // counted in.
  runs.add(rows->local.size(), [rows, local, name = picked(RefKind::Branch)](std::size_t i, Window&, App& owner) {
    return gitrefs::branch_row("tree-local", rows->local[i], rows->local[i].name == name, local, owner);
  });
  runs.add(rows->remote.size(), [rows, remote, name = picked(RefKind::RemoteBranch)](std::size_t i, Window&, App& owner) {
    return gitrefs::branch_row("tree-remote", rows->remote[i], rows->remote[i].name == name, remote, owner);
  });
  runs.add(rows->tags.size(), [rows, tag_picked, name = picked(RefKind::TagRef)](std::size_t i, Window&, App& owner) {
    return gittags::tag_row("tree-tags", rows->tags[i], rows->tags[i].name == name, tag_picked, owner);
  });
  return AnyElement(
      ulvo_gui::div()
          .flex()
          .flex_col()
          .size_full()
          .min_h(ulvo_gui::px(0))
          .child(ulvo_gui::div()
                     .flex()
                     .flex_row()
                     .flex_none()
                     .gap(ulvo_gui::rems(0.5f))
                     .p(ulvo_gui::rems(0.5f))
                     .child(opens("tree-new-branch", "tree.branch.new", false))
                     .child(opens("tree-new-tag", "tree.tag.new", true)))
          .child(gitrefs::ref_list_column(app)
                     .flex_1()
                     .min_h(ulvo_gui::px(0))
                     .padding_x(ulvo_gui::rems(0.25f))
                     .child(std::move(runs).list("tree-refs-scroll", rows->subtitled)
                                .flex_1()
                                .min_h(ulvo_gui::px(0)))));
}

}  // namespace ulvo_tree::tree
