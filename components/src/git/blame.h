#pragma once
// The blame view: a file's text line by line with, in a gutter on the left, who last changed each
// run of lines, when, and the commit's summary, and an age stripe strong for recent commits and
// faint for old ones. `blame_view_new` prepares one record per blame result (the shared text, the
// line starts, the checked owners and the runs); the owner keeps the view and draws copies of it
// on every frame, so nothing is cut or checked again until blame is read again.
//
//   BlameView view = blame_view_new("tree-blame-3", text, owners, annotations);  // once per read
//   div().child(BlameView(view).selected(line).on_commit(show));                 // every frame

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/src/git/diff.h"
#include "components/src/theme.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/element_id.h"
#include "libs/ulvo-gui/pointer.h"

namespace ulvo_components::git::blame {

using diff::SharedText;

// One commit named by the blame.
struct GitBlameAnnotation {
  SharedText commit;
  SharedText author;   // for uncommitted lines, the owner's text for them
  SharedText date;     // formatted by the owner; empty for uncommitted lines
  SharedText summary;  // the commit's subject; empty for uncommitted lines
  float age = 0;       // 0 the file's newest commit, 1 its oldest; drawn clamped to 0..1
};

// "{author}, {date} · {summary}" in `fg_subtle`, as it stands after the selected line.
ulvo_gui::AnyElement blame_annotation(const GitBlameAnnotation& annotation, const theme::Theme& theme);
// The stripe's opacity: 1 − 0.8 × age, the age clamped to 0..1.
float age_opacity(float age);
// Decimal digits of a line count (1 for none).
std::size_t count_digits(std::size_t count);

inline constexpr std::uint32_t kBareLine = UINT32_MAX;

// A blame result as the view draws it, made once per result.
struct BlameLines {
  std::shared_ptr<const std::string> text;
  struct Line {
    std::size_t start = 0;   // in the text
    std::size_t length = 0;  // without its line feed and a carriage return before it
  };
  std::vector<Line> lines;
  std::vector<std::uint32_t> owners;  // per line: an index into the annotations, or kBareLine
  std::vector<bool> run_starts;       // per line: the first of a run of lines with one owner
  std::vector<GitBlameAnnotation> annotations;

  std::string_view line(std::size_t i) const { return std::string_view(*text).substr(lines[i].start, lines[i].length); }
};

// The lines of a text: cut at each line feed, less that line feed and a carriage return before
// it; a final line feed starts no line, and an empty text has none.
std::vector<BlameLines::Line> cut_lines(std::string_view text);

using CommitFn = std::shared_ptr<const std::function<void(std::string_view commit, const ulvo_gui::ClickEvent& click,
                                                          ulvo_gui::Window& window, ulvo_gui::App& app)>>;

class BlameView {
 public:
  // Copies share the prepared record.
  BlameView selected(std::optional<std::size_t> line) && {
    selected_ = line;
    return std::move(*this);
  }
  BlameView on_commit(CommitFn fn) && {
    on_commit_ = std::move(fn);
    return std::move(*this);
  }

  ulvo_gui::ElementId id() const { return id_; }
  const BlameLines& lines() const { return *lines_; }
  std::optional<std::size_t> selected_line() const { return selected_; }

  // Fills its parent; only the lines in view are built.
  ulvo_gui::AnyElement into_element() &&;

 private:
  friend BlameView blame_view_new(ulvo_gui::ElementId id, std::string text, std::vector<std::uint32_t> owners,
                                  std::vector<GitBlameAnnotation> annotations);
  BlameView(ulvo_gui::ElementId id, std::shared_ptr<const BlameLines> lines) : id_(id), lines_(std::move(lines)) {}

  ulvo_gui::ElementId id_;
  std::shared_ptr<const BlameLines> lines_;
  std::optional<std::size_t> selected_;
  CommitFn on_commit_;
};

// Owner data that does not fit the text (counts that differ, an index past the annotations) is
// logged here, once per result; such lines draw bare and owners past the last line are ignored.
BlameView blame_view_new(ulvo_gui::ElementId id, std::string text, std::vector<std::uint32_t> owners,
                         std::vector<GitBlameAnnotation> annotations);

}  // namespace ulvo_components::git::blame
