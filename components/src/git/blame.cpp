/*
 * Draws a blamed text as a list of equally high rows. `blame_view_new` does the work that is
 * needed once per result: it cuts the text, checks the owners and marks where runs begin, all in
 * one shared record. `into_element` puts that record with the selection and the commit callback
 * into a `Frame`, and `BlameElement` hands the list a closure that calls `blame_row` for the rows
 * it asks for. The rows index the record without checking, so they rely on the checks made when it
 * was built.
 */
#include "components/src/git/blame.h"

#include <algorithm>
#include <utility>

#include "components/src/component.h"
#include "components/src/editor/lines.h"
#include "components/src/editor/layout.h"
#include "components/src/editor/syntax.h"
#include "components/src/primitives/focus.h"
#include "components/src/theme.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/accessibility.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/uniform_list.h"

namespace ulvo_components::git::blame {
namespace {

using ulvo_gui::AnyElement;
using ulvo_gui::App;
using ulvo_gui::ElementId;
using ulvo_gui::element_id;
using ulvo_gui::px;
using ulvo_gui::rems;
using ulvo_gui::Window;

constexpr std::string_view kTarget = "ulvo_components::git::blame";
constexpr ulvo_gui::Hsla kTransparent{0, 0, 0, 0};

// Scales the colour's own alpha instead of replacing it: an alpha of 0.5 at opacity 0.6 becomes
// 0.3.
ulvo_gui::Hsla with_opacity(ulvo_gui::Hsla color, float opacity) {
  color.a *= opacity;
  return color;
}

// The author, date and summary of a run's first line, clickable when the owner listens.
AnyElement run_annotation(ElementId id, const GitBlameAnnotation& annotation, const CommitFn& on_commit, const App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  auto box = ulvo_gui::div()
                 .id(id)
                 .flex()
                 .flex_row()
                 .items_center()
                 .flex_1()
                 .min_w(px(0))
                 .gap(rems(0.5f))
                 .child(ulvo_gui::div().flex_none().font_weight(500).text_color(palette.fg).child(
                     ulvo_gui::text(annotation.author.str()).no_wrap()))
                 .child(ulvo_gui::div().flex_none().text_color(palette.fg_subtle).child(ulvo_gui::text(annotation.date.str()).no_wrap()))
                 .child(ulvo_gui::div().flex_1().min_w(px(0)).text_color(palette.fg_muted).child(
                     ulvo_gui::text(annotation.summary.str()).truncate()));
  // Without a listener the box stays plain text, with no focus ring, pointer cursor, click or
  // button role.
  if (!on_commit) return AnyElement(std::move(box));
  std::string label;
  // Joins the parts that have text, so an empty one leaves no stray comma: "Ann", "" and "Fix"
  // give "Ann, Fix", and an author alone gives just the author.
  for (const SharedText* part : {&annotation.author, &annotation.date, &annotation.summary}) {
    if (part->view().empty()) continue;
    if (!label.empty()) label += ", ";
    label += part->view();
  }
  // The click handler keeps its own copies of the callback and the commit, because `annotation` is
  // only a reference and the click comes after this function has returned.
  box = primitives::focus::focus_ring(std::move(box), app)
            .cursor_pointer()
            .rounded(rems(4.0f / 16.0f * theme.radius_scale))
            .hover([hover = palette.hover](ulvo_gui::StyleRefinement s) { return std::move(s).bg(hover); })
            .on_click([on_commit, commit = annotation.commit](const ulvo_gui::ClickEvent& click, Window& window, App& app) {
              (*on_commit)(commit.view(), click, window, app);
            });
  return AnyElement(ulvo_gui::accessible(std::move(box), ulvo_gui::AccessibleRole::Button).name(std::move(label)));
}

// What every row needs, copied into the list's closure. The shared pointer keeps the record alive
// while rows can still be built from it, and the row ids are derived from `id`, so two views need
// different ones.
struct Frame {
  ElementId id;
  std::shared_ptr<const BlameLines> lines;
  std::optional<std::size_t> selected;
  CommitFn on_commit;
};

AnyElement blame_row(const Frame& frame, std::size_t i, float font_rems, App& app) {
  const theme::Theme& theme = app.global<theme::Theme>();
  const auto& palette = theme.palette;
  const BlameLines& blame = *frame.lines;
  const std::uint32_t owner = blame.owners[i];
  // A null pointer stands for a bare line, which gets a plain border instead of an age stripe. Any
  // other owner was checked against the annotations when the record was made.
  const GitBlameAnnotation* annotation = owner == kBareLine ? nullptr : &blame.annotations[owner];
  const std::string_view line = blame.line(i);

  auto gutter = ulvo_gui::div()
                    .id(ElementId(frame.id, element_id("gutter-{}", i)))
                    .flex()
                    .flex_row()
                    .items_center()
                    .flex_none()
                    .w(rems(20))
                    .padding_x(rems(0.5f))
                    .gap(rems(0.5f))
                    .font_family(theme.ui_font)
                    .border_l(px(2))
                    .border_color(annotation ? with_opacity(palette.accent, age_opacity(annotation->age)) : palette.border);
  // Only the first line of a run carries the text. The other rows keep the empty gutter at the
  // same fixed width, so the code stays aligned.
  if (annotation && blame.run_starts[i])
    gutter = std::move(gutter).child(run_annotation(ElementId(frame.id, element_id("author-{}", i)), *annotation, frame.on_commit, app));

  const float number_rems = static_cast<float>(count_digits(blame.lines.size())) * 0.62f * font_rems;
  // Every row has the one-pixel top border, transparent where no run starts. Leaving it out there
  // would make the rows differ in height, which a uniform list cannot have. The first line starts
  // a run as well, but needs no divider above it.
  auto row = ulvo_gui::div()
                 .id(ElementId(frame.id, element_id("line-{}", i)))
                 .flex()
                 .flex_row()
                 .w_full()
                 .gap(rems(0.75f))
                 .line_height(rems(1.4f * font_rems))
                 .border_t(px(1))
                 .border_color(blame.run_starts[i] && i > 0 ? palette.border : kTransparent)
                 .child(std::move(gutter))
                 .child(ulvo_gui::div()
                            .self_center()
                            .flex_none()
                            .w(rems(number_rems))
                            .text_align(ulvo_gui::TextAlign::Right)
                            .text_color(palette.fg_subtle)
                            .child(ulvo_gui::text(std::to_string(i + 1)).no_wrap()))
                 .child(ulvo_gui::div().self_center().flex_1().min_w(px(0)).overflow_hidden().child(
                     editor::lines::highlighted_text(line, editor::layout::syntax_style_runs(line, editor::syntax::CODE_RULES, app.global<theme::Theme>().palette.syntax))));
  // An empty selection equals no index, and a selection past the last line matches no row.
  const bool selected = frame.selected == i;
  if (selected) {
    row = std::move(row).bg(palette.hover);
    // A selected bare line is highlighted but has nothing to add after its code.
    if (annotation) {
      row = std::move(row).child(ulvo_gui::div()
                                     .id(ElementId(frame.id, element_id("annotation-{}", i)))
                                     .self_center()
                                     .child(blame_annotation(*annotation, theme)));
    }
  }
  // The accessible name is the line number and the code, such as "12 return x;".
  return AnyElement(ulvo_gui::accessible(std::move(row), ulvo_gui::AccessibleRole::ListItem)
                        .name(std::to_string(i + 1) + " " + std::string(line)));
}

class BlameElement : public component::Component<BlameElement> {
 public:
  explicit BlameElement(Frame frame) : frame_(std::move(frame)) {}

 protected:
  AnyElement render(Window&, App& app) override {
    const theme::Theme& theme = app.global<theme::Theme>();
    // The row builder gets this same size, so that line height and number width grow with the text
    // scale.
    const float font_rems = 0.6875f * theme.text_scale;
    // The frame is captured by copy, so the closure does not depend on this element still existing
    // when the list calls it. The range is half open: `last` itself is not built.
    auto rows = [frame = frame_, font_rems](ulvo_gui::RowRange range, Window&, App& app) {
      std::vector<AnyElement> out;
      out.reserve(range.size());
      for (std::size_t i = range.first; i < range.last; ++i) out.push_back(blame_row(frame, i, font_rems, app));
      return out;
    };
    return AnyElement(ulvo_gui::div()
                          .flex()
                          .flex_col()
                          .size_full()
                          .font_family(theme.mono_font)
                          .no_ligatures()
                          .text_size(rems(font_rems))
                          .text_color(theme.palette.fg)
                          .child(ulvo_gui::uniform_list(ElementId(frame_.id, "lines"), frame_.lines->lines.size(), std::move(rows))
                                     .size_full()));
  }

 private:
  Frame frame_;
};

}  // namespace

// An age of 0.5 gives 0.6. Ages of 1 and above all give 0.2, so the stripe of the oldest lines
// stays faintly visible.
float age_opacity(float age) { return 1.0f - 0.8f * std::clamp(age, 0.0f, 1.0f); }

// Counts the divisions by ten until one digit is left: 1234 goes to 123, 12 and 1, which makes 4.
std::size_t count_digits(std::size_t count) {
  std::size_t digits = 1;
  for (; count >= 10; count /= 10) ++digits;
  return digits;
}

AnyElement blame_annotation(const GitBlameAnnotation& annotation, const theme::Theme& theme) {
  return AnyElement(ulvo_gui::div()
                        .flex_none()
                        .pl(rems(1.5f))
                        .text_color(theme.palette.fg_subtle)
                        .child(ulvo_gui::text(annotation.author.str() + ", " + annotation.date.str() + " · " +
                                              annotation.summary.str())
                                   .no_wrap()));
}

// Records offsets and copies no text, so the result is meaningful only with the same text. For
// "a\r\nb\n" it gives {0, 1} and {3, 1}; the start then equals the size and the loop ends without
// an empty third line.
std::vector<BlameLines::Line> cut_lines(std::string_view text) {
  std::vector<BlameLines::Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    std::size_t length = end - start;
    // A carriage return is dropped only before a line feed; at the end of a text without one it
    // stays in the line. The length check keeps an empty line from looking at the character before
    // its start.
    if (feed != std::string_view::npos && length > 0 && text[end - 1] == '\r') --length;
    lines.push_back({start, length});
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return lines;
}

// Moves the record and the callback out of the view, so an owner that draws again must call this
// on a copy.
AnyElement BlameView::into_element() && {
  return AnyElement(BlameElement(Frame{id_, std::move(lines_), selected_, std::move(on_commit_)}));
}

BlameView blame_view_new(ElementId id, std::string text, std::vector<std::uint32_t> owners,
                         std::vector<GitBlameAnnotation> annotations) {
  auto blame = std::make_shared<BlameLines>();
  blame->text = std::make_shared<const std::string>(std::move(text));
  // The lines are cut from the stored string, as the parameter has been moved from by now.
  blame->lines = cut_lines(*blame->text);
  const std::size_t count = blame->lines.size();
  bool fits = owners.size() == count;
  blame->owners.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Two conditions make an owner usable: there is one for this line, and it points at an
    // existing annotation. With one owner for two lines, the second line becomes bare.
    const bool owned = i < owners.size() && owners[i] < annotations.size();
    // A missing owner needs no mark here, since the count comparison above has already caught it.
    // `kBareLine` passed in as an owner lies past the annotations and is reported too.
    if (i < owners.size() && !owned) fits = false;
    blame->owners.push_back(owned ? owners[i] : kBareLine);
  }
  if (!fits) {
    ulvo_base::log::error(kTarget, "blame view: {} owners for {} lines and {} blames; lines without one draw bare",
                          owners.size(), count, annotations.size());
  }
  blame->run_starts.resize(count);
  for (std::size_t i = 0; i < count; ++i) blame->run_starts[i] = i == 0 || blame->owners[i] != blame->owners[i - 1];
  // Moved only now, because the owner check and the log message above still need the number of
  // annotations.
  blame->annotations = std::move(annotations);
  return BlameView(id, std::move(blame));
}

}  // namespace ulvo_components::git::blame
