#pragma once
// `DiffViewer`: one file's diff drawn from the shared diff blocks as a virtual list of rows, in a
// unified or a side-by-side layout, with line numbers, added and removed tints, syntax colours,
// word emphasis, collapsed gaps of unchanged lines and, when the owner asks, clickable lines and
// a button on every hunk header. The viewer is built anew on every render and keeps nothing of
// the owner's: the layout, the opened gaps and the picked lines come in, every user action goes
// out through a callback. Only its rows and number width are kept between frames, under its id,
// for as long as the blocks, the layout and the opened gaps stay the same.
//
//   DiffViewer(ElementId("tree-diff", repo), path, "", "").prepared(rows::prepare_layouts(blocks))
//       .layout(DiffLayout::Split).hide_toolbar()
//       .on_line_click([](std::size_t block, std::size_t line, bool extend, Window&, App&) { … })

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/src/component.h"
#include "components/src/editor/syntax.h"
#include "components/src/git/diff.h"
#include "components/src/git/rows.h"
#include "libs/ulvo-gui/text.h"

namespace ulvo_components::git::viewer {

using rows::DiffLayout;

using Blocks = std::shared_ptr<const std::vector<diff::DiffBlock>>;
// (block index, line index) pairs, ascending.
using PickedLines = std::shared_ptr<const std::vector<std::pair<std::size_t, std::size_t>>>;
using LineClickFn = std::function<void(std::size_t block, std::size_t line, bool extend, ulvo_gui::Window&, ulvo_gui::App&)>;
using BlockFn = std::function<void(std::size_t block, ulvo_gui::Window&, ulvo_gui::App&)>;
using LayoutFn = std::function<void(const std::string& option, ulvo_gui::Window&, ulvo_gui::App&)>;

struct HunkAction {
  std::string label;
  std::shared_ptr<const BlockFn> run;
};

class DiffViewer : public component::Component<DiffViewer> {
 public:
  // The diff of two whole texts, its syntax picked by the path.
  DiffViewer(ulvo_gui::ElementId id, std::string path, std::string_view old_text, std::string_view new_text);

  // Replaces the blocks and counts the added and removed lines over them.
  DiffViewer blocks(Blocks blocks) &&;
  // The blocks with their rows and counts prepared beforehand: the viewer draws from the rows of
  // its layout while its gaps stay closed, and counts nothing.
  DiffViewer prepared(rows::PreparedLayouts layouts) &&;
  DiffViewer picked_lines(PickedLines picked) && { return set(picked_, std::move(picked)); }
  DiffViewer expanded_gaps(std::vector<std::size_t> gaps) && { return set(expanded_, std::move(gaps)); }
  DiffViewer hunk_action(std::string label, BlockFn run) && {
    return set(hunk_action_, std::optional(HunkAction{std::move(label), std::make_shared<const BlockFn>(std::move(run))}));
  }
  DiffViewer on_line_click(LineClickFn fn) && { return set(on_line_click_, std::make_shared<const LineClickFn>(std::move(fn))); }
  DiffViewer on_layout_change(LayoutFn fn) && { return set(on_layout_change_, std::make_shared<const LayoutFn>(std::move(fn))); }
  DiffViewer on_expand_gap(BlockFn fn) && { return set(on_expand_gap_, std::make_shared<const BlockFn>(std::move(fn))); }
  DiffViewer layout(DiffLayout layout) && { return set(layout_, layout); }
  DiffViewer hide_toolbar(bool hide = true) && { return set(hide_toolbar_, hide); }

  std::uint64_t added() const { return added_; }
  std::uint64_t removed() const { return removed_; }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId viewer_id_;
  std::string path_;
  const editor::syntax::SyntaxRules* syntax_ = nullptr;
  Blocks blocks_;
  rows::PreparedLayouts prepared_;
  PickedLines picked_;
  std::vector<std::size_t> expanded_;
  std::uint64_t added_ = 0, removed_ = 0;
  std::optional<HunkAction> hunk_action_;
  std::shared_ptr<const LineClickFn> on_line_click_;
  std::shared_ptr<const LayoutFn> on_layout_change_;
  std::shared_ptr<const BlockFn> on_expand_gap_;
  DiffLayout layout_ = DiffLayout::Unified;
  bool hide_toolbar_ = false;
};

// The rows and number width kept for one set of (blocks, layout, opened gaps).
using DiffRowsModel = rows::PreparedRows;

// What drawing a row needs besides the row: the owner's picks and callbacks, the syntax rules.
struct DiffRowsPaint {
  std::shared_ptr<const DiffRowsModel> model;
  const editor::syntax::SyntaxRules* syntax = nullptr;
  PickedLines picked;
  std::optional<HunkAction> hunk_action;
  std::shared_ptr<const LineClickFn> on_line_click;
  std::shared_ptr<const BlockFn> on_expand_gap;
};

// The toolbar and the list.
ulvo_gui::AnyElement render_diff_viewer(ulvo_gui::ElementId id, std::string_view path, std::uint64_t added,
                                        std::uint64_t removed, DiffLayout layout, bool hide_toolbar,
                                        std::shared_ptr<const LayoutFn> on_layout_change,
                                        std::shared_ptr<const DiffRowsPaint> paint, ulvo_gui::App& app);
// The elements of the rows `first` to `last` (exclusive).
std::vector<ulvo_gui::AnyElement> render_diff_rows(const DiffRowsPaint& paint, std::size_t first, std::size_t last,
                                                   ulvo_gui::App& app);
// One row's element, appended to `out`.
void collect_diff_row_elements(const DiffRowsPaint& paint, std::size_t index, std::vector<ulvo_gui::AnyElement>& out,
                               ulvo_gui::App& app);

using rows::diff_line_counts;

// The height of every row, in rem, at the theme's size step.
float diff_row_rems(std::uint8_t density);

// A unified line: old number, new number, the sign and the text.
ulvo_gui::AnyElement diff_line_row(const DiffRowsPaint& paint, const rows::DiffCell& cell, ulvo_gui::App& app);
// One number cell of the list's width; empty without a number.
ulvo_gui::AnyElement diff_number_cell(std::optional<std::uint64_t> number, std::size_t digits, ulvo_gui::App& app);
// One half of a split row: its number and text, or an empty half.
ulvo_gui::AnyElement split_cell(const DiffRowsPaint& paint, ulvo_gui::ElementId id, const std::optional<rows::DiffCell>& cell,
                                bool left, ulvo_gui::App& app);
// The line's text with its syntax colours and emphasised words.
ulvo_gui::Text styled_diff_text(const diff::DiffLine& line, const editor::syntax::SyntaxRules* syntax, ulvo_gui::App& app);

}  // namespace ulvo_components::git::viewer
