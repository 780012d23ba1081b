/*
 * Turns one change, already read into a view, into the elements of its pane, and decides which
 * staging controls that view allows. `render_change_pane` hands conflicts to their own pane, then
 * stacks the header, the toolbar, an optional note and the body; the body is the diff viewer when
 * the text has a hunk and a message, picture or blank otherwise. `offers_picking` is asked by the
 * toolbar and by the viewer, so the lines button and the clickable lines follow one rule.
 * Listeners run after the draw that made them: they hold a weak handle with copied values and
 * reach the live state through `with_tree`.
 */
#include "apps/ulvo-tree/src/changes/pane.h"

#include <algorithm>
#include <array>

#include "apps/ulvo-tree/src/changes/conflict_pane.h"
#include "apps/ulvo-tree/src/panes/pane_parts.h"
#include "apps/ulvo-tree/src/workspace/changes/change_actions.h"
#include "apps/ulvo-tree/src/workspace/changes/pick.h"
#include "apps/ulvo-tree/src/workspace/changes/shown_records.h"
#include "apps/ulvo-tree/src/workspace/changes/staging.h"
#include "apps/ulvo-tree/src/workspace/tools.h"
#include "components/src/buttons/button.h"
#include "components/src/buttons/segmented.h"
#include "components/src/data_display/before_after.h"
#include "components/src/feedback/states.h"
#include "components/src/git/badges.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/image.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::pane {

namespace {

namespace gitdiff = ulvo_components::git::diff;
namespace viewer = ulvo_components::git::viewer;
using diff::ChangeKind;
using diff::WhitespaceMode;
using tree::Ruvo;
using tree::ShownChange;
using tree::TreeContext;
using ulvo_components::buttons::segmented::SegmentedControl;
using ulvo_components::buttons::segmented::segmented_on_change;
using ulvo_components::buttons::segmented::segmented_option;
using ulvo_components::feedback::states::EmptyState;
using ulvo_components::primitives::icon::IconName;
using ulvo_gui::AnyElement;
using ulvo_gui::div;
using ulvo_gui::ElementId;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_ui::i18n::tr;
using ulvo_ui::i18n::tr_count;

// The whitespace segments in display order, with the mode each stands for.
constexpr std::array<std::pair<std::string_view, WhitespaceMode>, 3> kSpaces{{
    {"exact", WhitespaceMode::Exact},
    {"changes", WhitespaceMode::IgnoreSpaceChange},
    {"all", WhitespaceMode::IgnoreAllSpace},
}};

// A text diff can consist of headers alone, as for a pure rename or a mode change. Such a diff
// gives false here and is sent to `render_diff_state`, where a viewer would have no lines to draw.
// An empty block list gives false too.
bool has_hunk(const diff::TextDisplay& text) {
  return std::ranges::any_of(*text.blocks, [](const auto& block) { return std::holds_alternative<gitdiff::DiffHunk>(block); });
}

// Null stands for two cases at once: no view yet, and a view of another kind. The pointer leads
// into the caller's optional, so it must not outlive that view or be kept across a new read.
const diff::TextDisplay* text_of(const std::optional<tree::ChangeView>& view) {
  return view ? std::get_if<diff::TextDisplay>(&*view) : nullptr;
}

// An absent view is no conflict, so such a change still gets the ordinary header and toolbar over
// a blank body.
bool is_conflict(const std::optional<tree::ChangeView>& view) {
  return view && (std::holds_alternative<tree::WholeFileConflict>(*view) || std::holds_alternative<tree::TextConflict>(*view));
}

// The optional is tested, not the number: a file of zero bytes shows a formatted size, while a
// side that has no size shows a dash.
std::string size_text(const std::optional<std::uint64_t>& bytes) {
  return bytes ? gitdiff::format_byte_size(*bytes, false) : std::string("\u2014");
}

// A picture at its own shape, centred and never enlarged; compared with `other`, both share the
// scale of the larger, so that the divider lays like over like.
AnyElement picture(const ulvo_gui::ImageSource& source, ElementId id, const std::optional<ulvo_gui::ImageSource>& other) {
  // Stays empty for a lone picture, which is then fitted by its own size.
  std::vector<ulvo_gui::ImageSource> shared;
  if (other) shared.push_back(*other);
  return AnyElement(ulvo_gui::img(source).id(id).size_full().contain(std::move(shared)));
}

AnyElement header(const Ruvo& tree, const ShownChange& shown, ulvo_gui::App& app) {
  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  // A file name may hold a line feed or another control character, so these are escaped before the
  // title is laid out on its one line. The zero minimum width lets the title shrink below the
  // width of its text; without it a long path would push the line counts out of the row instead of
  // being truncated.
  auto row = div()
                 .flex()
                 .flex_row()
                 .flex_none()
                 .items_center()
                 .gap(rems(0.75f))
                 .padding_x(rems(0.75f))
                 .padding_y(rems(0.5f))
                 .child(div().flex_1().min_w(px(0)).font_weight(600).child(
                     ulvo_gui::text(ulvo_base::readable(ulvo_base::controls_escaped(change_title(tree, shown)))).truncate()));
  // Pictures, binaries, folders and failed reads have no line counts and show the title alone.
  // Without prepared unified rows the counts come from the blocks.
  if (const auto* text = text_of(shown.view)) {
    // Counted with the read: a header drawn every frame never walks a large diff.
    const auto counts = text->rows.unified ? text->rows.unified->counts : viewer::diff_line_counts(*text->blocks);
    row = std::move(row).child(ulvo_components::git::badges::DiffStat(counts.added, counts.removed));
  }
  return AnyElement(std::move(row).text_color(palette.fg));
}

// The buttons that hand the work-tree file to the desktop's opener, the chosen editor and, for
// Markdown, UlvoMark.
ulvo_gui::Div open_buttons(ulvo_gui::Div row, const std::string& path, const ulvo_gui::WeakEntity<Ruvo>& weak,
                           ulvo_gui::App& app) {
  using ulvo_components::buttons::button::Button;
  using ulvo_components::buttons::button::ButtonSize;
  using OpenFn = void (*)(Ruvo&, const std::string&, TreeContext&);
  // `OpenFn` is a plain function pointer, so the lambdas passed in must capture nothing; the path
  // reaches them as an argument. The click handler keeps its own copy of the path because the
  // change it was drawn from may be gone when the click arrives.
  auto button = [&](const char* id, const char* key, OpenFn open) {
    return Button(id, tr(app, key)).size(ButtonSize::Small).on_click(
        [weak, path, open](const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App& owner) {
          tree::with_tree(weak, owner, [&](Ruvo& state, TreeContext& cx) { open(state, path, cx); });
        });
  };
  row = std::move(row)
            .child(button("tree-open-file", "tree.open_file",
                          [](Ruvo& state, const std::string& file, TreeContext& cx) { tree::open_with_system(state, file, cx); }))
            .child(button("tree-open-editor", "tree.tool.in_editor",
                          [](Ruvo& state, const std::string& file, TreeContext& cx) { tree::open_in_editor(state, file, cx); }));
  // Decided by the name alone, so a Markdown file whose view is a failure or a message still gets
  // this button.
  if (is_markdown_path(path))
    row = std::move(row).child(button("tree-open-mark", "tree.tool.in_mark", [](Ruvo& state, const std::string& file,
                                                                                  TreeContext& cx) {
      tree::open_in_mark_app(state, file, cx);
    }));
  return row;
}

AnyElement toolbar(const Ruvo& tree, const ShownChange& shown, const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app) {
  using ulvo_components::buttons::button::Button;
  using ulvo_components::buttons::button::ButtonSize;
  // The selected segment is the mode chosen in the tree, which can differ from `shown.view_mode`
  // while the shown diff still comes from an earlier read. Keys are matched as strings here and in
  // the listener below, so the option keys must be spelt as in `kSpaces`.
  std::string space_value;
  for (const auto& [key, mode] : kSpaces)
    if (mode == tree.whitespace) space_value = std::string(key);
  auto space = segmented_option(segmented_option(segmented_option(SegmentedControl("tree-space", space_value), "exact",
                                                                   tr(app, "tree.space.exact")),
                                                  "changes", tr(app, "tree.space.changes")),
                                "all", tr(app, "tree.space.all"));
  space = segmented_on_change(std::move(space), [weak](const std::string& key, ulvo_gui::Window&, ulvo_gui::App& owner) {
    tree::with_tree(weak, owner, [&](Ruvo& state, TreeContext& cx) {
      // The mode is stored before the load because the load is handed nothing but the state. A key
      // found in no entry leaves the mode as it was.
      for (const auto& [name, mode] : kSpaces)
        if (name == key) state.whitespace = mode;
      tree::load_change_view(state, cx);
      cx.notify();
    });
  });
  auto layout = segmented_option(segmented_option(SegmentedControl("tree-layout", tree.diff_layout == tree::DiffLayout::Split
                                                                                       ? "split"
                                                                                       : "unified"),
                                                  "unified", tr(app, "tree.layout.unified")),
                                 "split", tr(app, "tree.layout.split"));
  layout = segmented_on_change(std::move(layout), [weak](const std::string& key, ulvo_gui::Window&, ulvo_gui::App& owner) {
    tree::with_tree(weak, owner, [&](Ruvo& state, TreeContext& cx) {
      // Unlike the whitespace choice this starts no load here: both layouts are drawn from the
      // same text view. Any key other than "split" means unified.
      tree::set_diff_layout(state, key == "split" ? tree::DiffLayout::Split : tree::DiffLayout::Unified, cx);
    });
  });
  auto row = div()
                 .flex()
                 .flex_row()
                 .flex_wrap()
                 .flex_none()
                 .items_center()
                 .gap(rems(0.5f))
                 .padding_x(rems(0.75f))
                 .padding_y(rems(0.25f))
                 .child(std::move(space).size(ButtonSize::Small))
                 .child(std::move(layout).size(ButtonSize::Small));
  // Picks count only where the view offers picking. With three lines picked in an Exact diff the
  // button shows 3; once the view is one read with whitespace ignored, the count is 0 and the
  // button is gone, whatever picks the record still holds.
  const std::size_t count = offers_picking(shown) ? pick::picked_changed_lines(shown) : 0;
  if (count > 0) {
    // A nonzero count means `offers_picking` held, which admits just the staged and unstaged
    // kinds, so the other branch is the unstaged side. The count is passed twice: as a number to
    // `tr_count`, and as text to fill "n".
    const char* key = shown.kind == ChangeKind::Staged ? "tree.lines.unstage" : "tree.lines.stage";
    row = std::move(row).child(
        Button("tree-lines", tr_count(app, key, count, {{"n", std::to_string(count)}}))
            .size(ButtonSize::Small)
            .on_click([weak](const ulvo_gui::ClickEvent&, ulvo_gui::Window&, ulvo_gui::App& owner) {
              // The listener carries neither the side nor the picks of this draw; the action works
              // from the state as it is at the click.
              tree::with_tree(weak, owner, [](Ruvo& state, TreeContext& cx) { pick::stage_picked(state, cx); });
            }));
  }
  if (shown.kind != ChangeKind::Untracked) row = std::move(row).child(tree::file_view_buttons(weak, shown.path, app));
  return AnyElement(open_buttons(std::move(row), shown.path, weak, app));
}

// The note tells how the diff on screen stages, so it follows the mode that diff was read in.
std::optional<std::string> note_key(const ShownChange& shown) {
  const auto* text = text_of(shown.view);
  if (!text || shown.kind == ChangeKind::Conflicted) return std::nullopt;
  // Tested before the whole-file case, so the order decides which note wins: a new file read with
  // `IgnoreAllSpace` gets "tree.space.note", and the same file read in Exact gets "tree.whole".
  if (shown.view_mode != WhitespaceMode::Exact) return "tree.space.note";
  if (shown.kind == ChangeKind::Untracked || !stages_by_lines(*text->parsed)) return "tree.whole";
  // For a staged or unstaged text diff this point is reached exactly when `offers_picking` holds,
  // so the pane shows either a note or the picking controls. A change to one condition has to be
  // made in both functions.
  return std::nullopt;
}

// The change's viewer with the pane's listeners and, where the change stages in parts, its picks.
AnyElement change_viewer(const Ruvo& tree, const ShownChange& shown, const diff::TextDisplay& text,
                         const ulvo_gui::WeakEntity<Ruvo>& weak, ulvo_gui::App& app) {
  // The viewer is built anew at each draw, so the opened gaps live in the change's record and are
  // handed in again here. Its own toolbar is hidden because the pane draws the layout and
  // whitespace controls itself.
  auto view = change_diff_view(shown.repo, shown.path, text)
                  .layout(tree.diff_layout)
                  .hide_toolbar()
                  .expanded_gaps(shown.expanded_gaps)
                  .on_expand_gap([weak](std::size_t block, ulvo_gui::Window&, ulvo_gui::App& owner) {
                    tree::with_tree(weak, owner, [&](Ruvo& state, TreeContext& cx) {
                      // The selection may have been cleared between the draw and the click, so the
                      // record is looked up again rather than taken from `shown`.
                      if (!state.shown->selected_change) return;
                      auto& gaps = state.shown->selected_change->expanded_gaps;
                      // A block is recorded once: a second event for block 4 leaves a single 4 in
                      // the list.
                      if (std::find(gaps.begin(), gaps.end(), block) == gaps.end()) gaps.push_back(block);
                      cx.notify();
                    });
                  });
  // Gaps can be opened in any text diff, but from here on the viewer gets picks, line clicks and a
  // hunk button, which would stage wrong content for a diff that does not stage by lines.
  if (!offers_picking(shown)) return AnyElement(std::move(view));
  // A copy made for this draw, owned together with the viewer. A pick toggled later changes the
  // record and shows at the next draw, not in this list.
  auto picked = std::make_shared<std::vector<std::pair<std::size_t, std::size_t>>>(shown.picks.begin(), shown.picks.end());
  const char* hunk_key = shown.kind == ChangeKind::Staged ? "tree.hunk.unstage" : "tree.hunk.stage";
  return AnyElement(
      std::move(view)
          .picked_lines(std::move(picked))
          .on_line_click([weak](std::size_t block, std::size_t line, bool extend, ulvo_gui::Window&, ulvo_gui::App& owner) {
            tree::with_tree(weak, owner,
                            [&](Ruvo& state, TreeContext& cx) { pick::toggle_line_pick(state, block, line, extend, cx); });
          })
          .hunk_action(tr(app, hunk_key), [weak](std::size_t block, ulvo_gui::Window&, ulvo_gui::App& owner) {
            tree::with_tree(weak, owner, [&](Ruvo& state, TreeContext& cx) { pick::stage_hunk(state, block, cx); });
          }));
}

}  // namespace

AnyElement state_block(ElementId id, IconName icon, std::string title, std::optional<std::string> detail,
                       std::optional<std::string> description) {
  EmptyState state(id, icon, title);
  // Taken before the two optionals are moved from below. When both are given both are drawn, but
  // the detail alone becomes the accessible description.
  const std::string under = detail.value_or(description.value_or(""));
  if (detail) state = std::move(state).detail(std::move(*detail));
  if (description) state = std::move(state).description(std::move(*description));
  return AnyElement(ulvo_gui::accessible(ulvo_gui::div().size_full().child(std::move(state)), ulvo_gui::AccessibleRole::Status)
                        .name(std::move(title))
                        .description(under));
}

bool stages_by_lines(const diff::ParsedDiff& diff) {
  // A symbolic link's one line is its target and a submodule's its commit: a part of such a diff
  // would stage a target or a commit that neither side has.
  if (diff.hunks.empty() || diff.submodule) return false;
  // Matched at the start of a header line, so a path that merely contains such words does not
  // count: "diff --git a/new file b/new file" passes, while "new file mode 100644" stops picking.
  // "rename " covers both "rename from" and "rename to".
  constexpr std::array<std::string_view, 7> kWhole{"new file", "deleted file", "rename ", "copy ",
                                                   "old mode", "new mode",     "similarity"};
  // Git ends the index line with the file mode when the mode did not change: "index
  // 1a2b3c4..5d6e7f8 120000" is a symbolic link and 160000 a submodule, while 100644 is an
  // ordinary file. A changed or new mode stands on header lines of its own, which `kWhole`
  // catches.
  const auto link_or_submodule = [](std::string_view line) {
    return line.starts_with("index ") && (line.ends_with(" 120000") || line.ends_with(" 160000"));
  };
  return std::ranges::none_of(diff.headers, [&](const std::string& line) {
    return link_or_submodule(line) ||
           std::ranges::any_of(kWhole, [&](std::string_view start) { return line.starts_with(start); });
  });
}

bool is_markdown_path(std::string_view path) {
  // Both names compared below are lower case, so a match in any letter case rests on the extension
  // arriving in lower case.
  const auto extension = diff::path_extension(path);
  return extension == "md" || extension == "markdown";
}

bool offers_picking(const ShownChange& shown) {
  const auto* text = text_of(shown.view);
  // The null test must come first, as the last condition reads through `text`. Exact is required
  // because a diff that ignores whitespace hides real differences, so lines picked from it would
  // not describe the file's actual change.
  return text && (shown.kind == ChangeKind::Staged || shown.kind == ChangeKind::Unstaged) &&
         shown.view_mode == WhitespaceMode::Exact && stages_by_lines(*text->parsed);
}

std::string change_title(const Ruvo& tree, const ShownChange& shown) {
  // Other kinds keep the plain path: a file renamed in the index and edited afterwards has the
  // same name on both sides of its unstaged diff.
  if (shown.kind != ChangeKind::Staged) return shown.path;
  const tree::OpenRepo* repo = tree.current ? tree::find_repo(tree, *tree.current) : nullptr;
  // The old name is known only from the status, so a repository that is not found, or a status not
  // read or failed, falls back to the path.
  const auto* status = repo ? std::get_if<status::WorkStatus>(&repo->status) : nullptr;
  if (!status) return shown.path;
  for (const auto& entry : status->entries) {
    // Entries are matched by their new path, and the first match ends the search. For old.txt
    // staged as renamed.txt, the entry for renamed.txt gives "old.txt → renamed.txt".
    if (entry.path != shown.path) continue;
    return entry.old_path ? *entry.old_path + " \u2192 " + shown.path : shown.path;
  }
  return shown.path;
}

viewer::DiffViewer commit_diff_view(ElementId id, std::string path, const diff::TextDisplay& text) {
  viewer::DiffViewer shown(id, std::move(path), "", "");
  // Rows prepared with the read are used when the unified ones exist; otherwise the viewer is
  // given the blocks.
  if (text.rows.unified) return std::move(shown).prepared(text.rows);
  return std::move(shown).blocks(text.blocks);
}

viewer::DiffViewer change_diff_view(RepoId repo, std::string path, const diff::TextDisplay& text) {
  // The id varies with the repository and not with the path, so two files of one repository are
  // drawn under the same id.
  return commit_diff_view(ElementId("tree-diff", static_cast<std::int64_t>(repo)), std::move(path), text);
}

namespace {

// "{old} → {new}" of a rename that changed no content, whose diff is headers without a hunk;
// the names as git wrote them there.
std::optional<std::string> unchanged_rename(const diff::TextDisplay& text) {
  if (!text.parsed) return std::nullopt;
  // Views into the header lines, valid while `text` lives; the returned string is a copy.
  std::optional<std::string_view> from, to;
  for (std::string_view line : text.parsed->headers) {
    // The offsets are the lengths of the prefixes, 12 for "rename from " and 10 for "rename to ",
    // so "rename from old.txt" leaves "old.txt". Prefix and number must change together.
    if (line.starts_with("rename from ")) from = line.substr(12);
    if (line.starts_with("rename to ")) to = line.substr(10);
  }
  if (!from || !to) return std::nullopt;
  return ulvo_base::controls_escaped(*from) + " \u2192 " + ulvo_base::controls_escaped(*to);
}

}  // namespace

AnyElement render_diff_state(const std::optional<tree::ChangeView>& view, ulvo_gui::App& app) {
  if (!view) return AnyElement(div());
  if (const auto* failed = std::get_if<tree::Unreadable>(&*view)) {
    return state_block("tree-diff-error", IconName::CircleAlert, tr(app, "tree.diff.unread"),
                       ulvo_base::readable(failed->error));
  }
  // Expects text without a hunk; both render functions below check that first. A rename with
  // edited lines passed here would be announced as an unchanged rename and its lines would stay
  // hidden.
  if (const auto* text = std::get_if<diff::TextDisplay>(&*view)) {
    if (auto renamed = unchanged_rename(*text))
      return state_block("tree-diff-renamed", IconName::ArrowRight, tr(app, "tree.renamed"), std::nullopt, std::move(renamed));
    return state_block("tree-diff-none", IconName::CircleCheck, tr(app, "tree.diff.none"));
  }
  if (const auto* pictures = std::get_if<tree::PicturesView>(&*view)) {
    // Each picture is given the other one to share a scale: a before half as wide as its after is
    // drawn half as wide, not stretched to match.
    if (pictures->before && pictures->after) {
      return AnyElement(ulvo_components::data_display::before_after::before_after_new(
                            "tree-picture", picture(*pictures->before, "tree-old", pictures->after),
                            picture(*pictures->after, "tree-new", pictures->before))
                            .size_full());
    }
    // One side alone is an added or a deleted picture, drawn without a divider.
    if (pictures->before) return picture(*pictures->before, "tree-only", std::nullopt);
    if (pictures->after) return picture(*pictures->after, "tree-only", std::nullopt);
    return AnyElement(div());
  }
  if (const auto* binary = std::get_if<diff::BinaryDiff>(&*view)) {
    return state_block("tree-binary", IconName::FileCode, tr(app, "tree.binary"), std::nullopt,
                       size_text(binary->old_size) + " \u2192 " + size_text(binary->new_size));
  }
  if (std::holds_alternative<diff::FolderDiff>(*view))
    return state_block("tree-folder", IconName::Folder, tr(app, "tree.folder"));
  // Whatever no branch above matched ends here, conflicts included. A new kind of view needs its
  // own branch above, or it would be shown as conflicted.
  return state_block("tree-conflicted", IconName::TriangleAlert, tr(app, "tree.conflicted"));
}

AnyElement render_diff_body(tree::DiffLayout layout, ElementId id, std::string path,
                            const std::optional<tree::ChangeView>& view, ulvo_gui::App& app) {
  const auto* text = text_of(view);
  if (!text || !has_hunk(*text)) return render_diff_state(view, app);
  return AnyElement(commit_diff_view(id, std::move(path), *text).layout(layout).hide_toolbar());
}

AnyElement render_change_pane(Ruvo& tree, const ShownChange& shown, ulvo_gui::Window& window, TreeContext& cx) {
  ulvo_gui::App& app = cx.app();
  // Returns before the header and toolbar are built, so the conflict pane has to supply everything
  // it shows.
  if (is_conflict(shown.view)) return conflict_pane::render_conflict_view(tree, shown, window, cx);
  const auto weak = cx.weak_entity();
  const auto& palette = app.global<ulvo_components::theme::Theme>().palette;
  auto pane = div()
                  .id(ElementId("tree-change", static_cast<std::int64_t>(shown.repo)))
                  .size_full()
                  .flex()
                  .flex_col()
                  .min_h(px(0))
                  .bg(palette.bg)
                  .child(header(tree, shown, app))
                  .child(toolbar(tree, shown, weak, app));
  if (auto key = note_key(shown)) {
    std::string note = tr(app, *key);
    // The note is both the drawn text and the accessible name, so what is read out matches what is
    // seen.
    pane = std::move(pane).child(ulvo_gui::accessible(div()
                                                          .id("tree-note")
                                                          .flex_none()
                                                          .padding_x(rems(0.75f))
                                                          .padding_y(rems(0.25f))
                                                          .text_size(rems(12.0f / 16.0f))
                                                          .text_color(palette.fg_muted)
                                                          .child(note),
                                                      ulvo_gui::AccessibleRole::Label)
                                     .name(note));
  }
  const auto* text = text_of(shown.view);
  // The same choice as in `render_diff_body`, but with the viewer that carries listeners and
  // picks.
  AnyElement body = text && has_hunk(*text) ? change_viewer(tree, shown, *text, weak, app) : render_diff_state(shown.view, app);
  return AnyElement(std::move(pane).child(
      div().flex_1().flex().flex_col().min_h(px(0)).border_t(px(1)).border_color(palette.border).child(std::move(body))));
}

}  // namespace ulvo_tree::pane
