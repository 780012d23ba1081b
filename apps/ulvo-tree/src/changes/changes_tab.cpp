/*
 * Draws the sidebar's list of working-tree changes with a commit area under it, and turns clicks
 * there into calls on the workspace. `render_changes_tab` takes the current repository's status,
 * has `change_sections` sort it when the read count has moved on, and hands the sorted lists to
 * the list widget. The size of the Staged section then goes to `side_log_identity`, which builds
 * the commit box and the identity line from the same `Ruvo` state. The sorted lists and the scroll
 * handle live in window element state keyed by repository, while the callbacks hold only a weak
 * handle to the tree.
 */
#include "apps/ulvo-tree/src/changes/changes_tab.h"

#include <functional>
#include <iterator>
#include <map>
#include <utility>
#include <variant>

#include "apps/ulvo-tree/src/panes/pane_parts.h"
#include "apps/ulvo-tree/src/workspace/changes/change_actions.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_commands.h"
#include "apps/ulvo-tree/src/workspace/committing/commit_draft.h"
#include "apps/ulvo-tree/src/workspace/committing/committing_state.h"
#include "apps/ulvo-tree/src/workspace/queue.h"
#include "components/src/buttons/button.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

namespace {

namespace changes = ulvo_components::git::changes;
using changes::ChangeEntry;
using changes::ChangeSection;
using ulvo_components::git::badges::GitStatus;
using ulvo_gui::AnyElement;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_ui::i18n::tr;

// A copy ('C') counts as Added because its path is new, and any letter not listed, such as 'M',
// falls to Modified. The caller filters out '.', which would otherwise show an unchanged side as
// Modified.
GitStatus letter_status(char letter) {
  switch (letter) {
    case 'A':
    case 'C': return GitStatus::Added;
    case 'D': return GitStatus::Deleted;
    case 'R': return GitStatus::Renamed;
    default: return GitStatus::Modified;
  }
}

// Looks paths up in a count table in the order git lists them, which is the table's own order
// for tracked paths: each lookup first tries the entry after the last one found.
class CountsWalk {
 public:
  // Keeps a reference and an iterator into `table`, so the table must outlive the walk and must
  // not lose entries meanwhile.
  explicit CountsWalk(const std::map<std::string, status::LineCounts>& table) : table_(table), next_(table.begin()) {}
  std::optional<std::pair<std::uint64_t, std::uint64_t>> operator()(std::string_view path) {
    // With a table of a, b and d and lookups of a, b, c, d, the first two match `next_` at once. c
    // misses there and in `find`, which leaves `next_` on d, so the last lookup is direct again. A
    // path out of order is still found, at the price of a search and a temporary string.
    auto found = next_ != table_.end() && next_->first == path ? next_ : table_.find(std::string(path));
    if (found == table_.end()) return std::nullopt;
    next_ = std::next(found);
    return found->second;
  }

 private:
  const std::map<std::string, status::LineCounts>& table_;
  std::map<std::string, status::LineCounts>::const_iterator next_;
};

// What the tab keeps with the window for one repository: the sections of the last status read
// it sorted, and its scrolling area.
struct TabMemory {
  // Null until the first sort. The list widget is given this same pointer, so a new status read
  // replaces the pointer and leaves lists already handed out unchanged.
  std::shared_ptr<const changes::ChangeLists> lists;
  // The repository's read count at the time of the sort. It means nothing while `lists` is null,
  // since a repository's own count could also be 0.
  std::uint64_t status_reads = 0;
  ulvo_gui::ScrollHandle scroll;
};

// Translates the workspace's shown change into the list's terms. A change shown for another
// repository gives no selection, as the same path may well exist in both.
std::optional<changes::ChangeSelection> selection_of(const Ruvo& tree, RepoId current) {
  if (!tree.shown->selected_change || tree.shown->selected_change->repo != current) return std::nullopt;
  const ShownChange& shown = *tree.shown->selected_change;
  switch (shown.kind) {
    case diff::ChangeKind::Conflicted: return changes::ChangeSelection{ChangeSection::Conflicted, shown.path};
    case diff::ChangeKind::Staged: return changes::ChangeSelection{ChangeSection::Staged, shown.path};
    case diff::ChangeKind::Untracked: return changes::ChangeSelection{ChangeSection::Untracked, shown.path};
    case diff::ChangeKind::Unstaged: break;
  }
  return changes::ChangeSelection{ChangeSection::Unstaged, shown.path};
}


}  // namespace

changes::ChangeLists change_sections(const status::WorkStatus& status) {
  // Every path is a slice of one buffer: tens of thousands of entries cost one allocation.
  std::string joined;
  std::size_t length = 0;
  // Summing the sizes first lets the appends below fill the reserved space without growing the
  // string again.
  for (const status::StatusEntry& entry : status.entries) length += entry.path.size();
  joined.reserve(length);
  for (const status::StatusEntry& entry : status.entries) joined += entry.path;
  // The text moves to its final shared place before any slice is cut: a view into `joined` could
  // dangle after the move, as short strings are stored inside the string object itself.
  const auto buffer = std::make_shared<const std::string>(std::move(joined));

  changes::ChangeLists lists;
  // Each side has its own table and therefore its own walk. With a shared position, a file changed
  // on both sides would throw the other side's lookups off.
  CountsWalk staged_counts(status.staged_counts), unstaged_counts(status.unstaged_counts);
  auto add = [&](ChangeSection section, ChangeEntry entry) {
    // The enum's value is the index into the lists, so the order of `ChangeSection` and the layout
    // of `ChangeLists` must agree.
    lists[static_cast<std::size_t>(section)].push_back(std::move(entry));
  };
  // Offset of the current entry in the buffer. Paths "a.c" and "lib/b.c" are joined as
  // "a.clib/b.c": the first slice is 3 characters from 0, the second 7 from 3. This loop must
  // therefore visit the entries in the same order as the one that joined them, and advance for
  // every entry, whatever its kind.
  std::size_t start = 0;
  for (const status::StatusEntry& entry : status.entries) {
    const ulvo_components::git::diff::SharedText path(buffer, std::string_view(*buffer).substr(start, entry.path.size()));
    start += entry.path.size();
    std::visit(
        [&](const auto& kind) {
          using K = std::decay_t<decltype(kind)>;
          if constexpr (std::is_same_v<K, status::Conflicted>) {
            add(ChangeSection::Conflicted, {std::nullopt, path, GitStatus::Conflicted});
          } else if constexpr (std::is_same_v<K, status::Untracked>) {
            add(ChangeSection::Untracked, {std::nullopt, path, GitStatus::Untracked});
          } else if constexpr (std::is_same_v<K, status::Ignored>) {
            // Ignored files carry the Untracked badge; only the section tells the two apart.
            add(ChangeSection::Ignored, {std::nullopt, path, GitStatus::Untracked});
          } else {
            // The two letters are judged separately, '.' meaning no change on that side. Index 'R'
            // with work tree 'M' gives a Renamed row under Staged and a Modified row under
            // Unstaged; 'M' with '.' gives the Staged row alone. A path missing from the count
            // table still gets its row, without counts.
            if (kind.index != '.') add(ChangeSection::Staged, {staged_counts(path), path, letter_status(kind.index)});
            if (kind.worktree != '.') add(ChangeSection::Unstaged, {unstaged_counts(path), path, letter_status(kind.worktree)});
          }
        },
        entry.kind);
  }
  return lists;
}

// An empty line stands both for no current repository and for an identity that is neither read nor
// failed, so callers can't tell these apart.
IdentityLine identity_line(const Ruvo& tree, ulvo_gui::App& app) {
  const OpenRepo* repo = tree.current ? find_repo(tree, *tree.current) : nullptr;
  if (!repo) return {};
  if (const auto* failed = std::get_if<ReadFailed>(&repo->identity)) return {tr(app, "tree.me.unread", {{"error", failed->error}}), {}};
  const auto* identity = std::get_if<committing::Identity>(&repo->identity);
  if (!identity) return {};
  IdentityLine line;
  // Both parts are needed: a name without an email reads as not set. The signing text below
  // doesn't depend on this, so it can stand beside an unset identity.
  line.text = identity->name && identity->email ? *identity->name + " <" + *identity->email + ">" : tr(app, "tree.me.unset");
  if (identity->sign_format) line.signing = tr(app, "tree.me.signs", {{"format", *identity->sign_format}});
  return line;
}

AnyElement side_log_identity(const ulvo_gui::Entity<Ruvo>& tree, std::string branch, std::size_t staged,
                             ulvo_gui::Window&, ulvo_gui::App& app) {
  using ulvo_components::buttons::button::Button;
  const Ruvo& state = tree.read(app);
  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  // The callbacks outlive this call, so they capture the weak handle and reach the tree through
  // `with_tree`; capturing `state` would leave them with a reference to something read for this
  // frame only.
  const auto weak = tree.downgrade();
  IdentityLine identity = identity_line(state, app);

  auto me = Button("tree-me", identity.text)
                .variant(ulvo_components::buttons::button::ButtonVariant::Ghost)
                .size(ulvo_components::buttons::button::ButtonSize::Small)
                .on_click([weak](const ulvo_gui::ClickEvent&, ulvo_gui::Window& window, ulvo_gui::App& owner) {
                  with_tree(weak, owner, [&](Ruvo& ruvo, TreeContext& cx) { committing::open_identity_dialog(ruvo, window, cx); });
                });
  // The zero minimum width lets the row shrink below its content's natural width in a narrow
  // sidebar.
  auto line = ulvo_gui::div().flex().flex_row().items_center().gap(rems(0.5f)).min_w(px(0)).child(std::move(me));
  if (identity.signing)
    line = std::move(line).child(ulvo_gui::div().text_color(palette.fg_muted).child(ulvo_gui::text(*identity.signing).no_wrap()));

  auto box = changes::CommitInput("tree-commit", std::move(branch), state.commit_subject, state.commit_body)
                 .staged(staged)
                 .amend(state.inputs->amend.on)
                 .on_amend(std::make_shared<const std::function<void(bool, ulvo_gui::Window&, ulvo_gui::App&)>>(
                     [weak](bool on, ulvo_gui::Window&, ulvo_gui::App& owner) {
                       with_tree(weak, owner, [&](Ruvo& ruvo, TreeContext& cx) { committing::set_amend(ruvo, on, cx); });
                     }));
  // While the last message is being read into the inputs, a commit would take a half-made message.
  if (!state.inputs->amend_reading)
    box = std::move(box).on_commit(std::make_shared<const std::function<void(ulvo_gui::Window&, ulvo_gui::App&)>>(
        [weak](ulvo_gui::Window&, ulvo_gui::App& owner) {
          with_tree(weak, owner, [](Ruvo& ruvo, TreeContext& cx) { committing::commit_inputs(ruvo, cx); });
        }));
  // `flex_none` keeps the foot at its own height, while the scrolling list above it takes up
  // whatever is left.
  return AnyElement(ulvo_gui::div()
                        .id("tree-changes-foot")
                        .flex()
                        .flex_col()
                        .flex_none()
                        .gap(rems(0.5f))
                        .padding_x(rems(0.5f))
                        .padding_y(rems(0.5f))
                        .border_t(px(1))
                        .border_color(palette.border)
                        .child(std::move(line))
                        .child(std::move(box)));
}

AnyElement render_changes_tab(const ulvo_gui::Entity<Ruvo>& tree, ulvo_gui::Window& window, ulvo_gui::App& app) {
  const Ruvo& state = tree.read(app);
  const OpenRepo* repo = state.current ? find_repo(state, *state.current) : nullptr;
  const auto* status = repo ? std::get_if<status::WorkStatus>(&repo->status) : nullptr;
  // Without a current repository, or while its status holds anything but a finished read, the tab
  // is blank, and the commit box is left out too.
  if (!status) return AnyElement(ulvo_gui::div());
  const RepoId id = repo->id;
  // The repository's id is part of the key, so switching repositories switches to another
  // `TabMemory` and each keeps its own sorted lists and scroll position.
  const ElementId list_id("tree-changes", static_cast<std::int64_t>(id));
  TabMemory& memory = window.element_state<TabMemory>(window.global_id(list_id), [] { return TabMemory{}; });
  // The null check covers the first frame, when the default count of 0 might equal the
  // repository's and the sort would be skipped.
  if (!memory.lists || memory.status_reads != repo->status_reads) {
    memory.lists = std::make_shared<const changes::ChangeLists>(change_sections(*status));
    memory.status_reads = repo->status_reads;
  }
  const std::size_t staged = (*memory.lists)[static_cast<std::size_t>(ChangeSection::Staged)].size();

  const auto weak = tree.downgrade();
  auto list = changes::ChangesList(list_id, memory.lists)
                  .selected(selection_of(state, id))
                  .on_action(std::make_shared<const std::function<void(std::string_view, ChangeSection, changes::ChangeAction,
                                                                       ulvo_gui::Window&, ulvo_gui::App&)>>(
                      [weak](std::string_view path, ChangeSection section, changes::ChangeAction action, ulvo_gui::Window&,
                             ulvo_gui::App& owner) {
                        with_tree(weak, owner,
                                  [&](Ruvo& ruvo, TreeContext& cx) { change_action(ruvo, path, section, action, cx); });
                      }))
                  .on_all(std::make_shared<const std::function<void(bool, ulvo_gui::Window&, ulvo_gui::App&)>>(
                      [weak, id](bool stage, ulvo_gui::Window&, ulvo_gui::App& owner) {
                        with_tree(weak, owner, [&](Ruvo& ruvo, TreeContext& cx) {
                          // The job goes to the repository the list was drawn for, since `id` was
                          // captured at render time, even if another one has become current before
                          // the click is handled.
                          work::enqueue_job(ruvo, id, stage ? job::Job(job::StageAllJob{}) : job::Job(job::UnstageAllJob{}), cx);
                        });
                      }))
                  .reveal_in(memory.scroll);
  // The zero minimum heights let the flex children become shorter than their content. Without them
  // a long list would stretch the column and push the foot out of view instead of scrolling.
  return AnyElement(ulvo_gui::div()
                        .size_full()
                        .flex()
                        .flex_col()
                        .min_h(px(0))
                        .child(ulvo_gui::div()
                                   .id("tree-changes-scroll")
                                   .flex()
                                   .flex_col()
                                   .flex_1()
                                   .min_h(px(0))
                                   .overflow_y_scroll()
                                   .track_scroll(memory.scroll)
                                   // No inset of its own: the rows pad themselves, and in a narrow
                                   // sidebar every pixel of the width is a file name's.
                                   .child(std::move(list)))
                        .child(side_log_identity(tree, ulvo_tree::changes::branch_label(*status, app), staged, window, app)));
}

}  // namespace ulvo_tree::tree
