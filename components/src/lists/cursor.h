#pragma once
// The interaction state of a selectable list and the rules it follows, apart from drawing: the
// `Cursor` entity (cursor row, range anchor, type-ahead buffer, pending Enter), how it follows
// the owner's selection and its rows by key, how a selecting action turns into a new selection,
// and which row an arrow, Home, End or typed prefix reaches. Unavailable rows are never reached
// and never join a selection they were not already in.
//
//   Rows rows = rows_of(keys, labels, unavailable, selected);
//   sync_cursor(cursor, rows.selected);  resolve_cursor(cursor, rows);

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-gui/scheduler.h"
#include "libs/ulvo-gui/scroll.h"

namespace ulvo_components::lists::select {

// How an action changes the selection.
enum class SelectMode : std::uint8_t {
  Replace = 0,  // only the target row
  Toggle = 1,   // the target row joins or leaves
  Extend = 2,   // every row from the anchor to the target
  All = 3,      // every row
};

struct Cursor {
  std::string typed;  // type-ahead buffer, lower case
  // The owner's selection as the list last saw it, and the one it last reported.
  std::optional<std::vector<std::string>> seen;
  std::optional<std::vector<std::string>> reported;
  std::optional<ulvo_gui::Instant> typed_at;
  std::optional<std::string> key;         // of the cursor row
  std::optional<std::string> anchor_key;  // of the range anchor
  ulvo_gui::ScrollHandle scroll;
  std::size_t index = 0;
  std::size_t anchor = 0;
  // A plain Enter went down and its release has not been seen.
  bool enter_armed = false;
};

// The rows of one frame as the list's handlers see them.
struct Rows {
  std::vector<std::string> keys;
  // The labels end to end, for type-ahead: one string for the whole list, not one per row.
  std::string label_text;
  std::vector<std::size_t> label_ends;
  std::vector<char> unavailable;
  std::vector<std::string> selected;  // the owner's, in its order
  // `selected` sorted for lookups; views into it, so `Rows` is not copied once built.
  std::vector<std::string_view> selected_sorted;

  Rows() = default;
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;

  std::size_t size() const { return keys.size(); }
  std::size_t last() const { return keys.empty() ? 0 : keys.size() - 1; }
  bool is_selected(std::string_view key) const {
    return std::binary_search(selected_sorted.begin(), selected_sorted.end(), key);
  }
  bool available(std::size_t row) const { return !unavailable[row]; }
  void add_label(std::string_view label) {
    label_text += label;
    label_ends.push_back(label_text.size());
  }
  std::string_view label(std::size_t row) const {
    std::size_t start = row == 0 ? 0 : label_ends[row - 1];
    return std::string_view(label_text).substr(start, label_ends[row] - start);
  }
  // Fills `selected_sorted` from `selected`.
  void index_selection();
};

// Follows the owner: a selection the owner made by itself moves the cursor to its first key;
// the owner echoing what the list reported leaves the cursor where it is.
void sync_cursor(Cursor& cursor, const std::vector<std::string>& selected);
// The cursor and anchor rows of this frame: found by key, else the old index clamped to the rows.
void resolve_cursor(Cursor& cursor, const Rows& rows);

// The selection after an action on row `target` with the range anchor at `anchor`, in row order.
std::vector<std::string> selection_after(const Rows& rows, std::size_t target, std::size_t anchor, SelectMode mode);
// Moves the cursor to `target` for an action of `mode`: index, anchor (kept by `Extend`), keys.
void place_cursor(Cursor& cursor, const Rows& rows, std::size_t target, SelectMode mode);

// The nearest available row above or below `from`, the first or the last available row.
std::optional<std::size_t> available_above(const Rows& rows, std::size_t from);
std::optional<std::size_t> available_below(const Rows& rows, std::size_t from);
std::optional<std::size_t> first_available(const Rows& rows);
std::optional<std::size_t> last_available(const Rows& rows);

// The type-ahead buffer after typing `text` at `now`: cleared first when the last character came
// more than 800 ms before. Answers the query (the whole buffer).
inline constexpr ulvo_gui::Duration kTypeAheadPause = std::chrono::milliseconds(800);
std::string_view type_ahead(Cursor& cursor, std::string_view text, ulvo_gui::Instant now);
// The first available row from the cursor row (after it for a one-character query) whose label
// starts with `query` in lower case, wrapping around the end.
std::optional<std::size_t> type_ahead_match(const Rows& rows, std::size_t cursor, std::string_view query);

// Full Unicode lower case (the root locale), with a fast path for ASCII.
std::string lower_case(std::string_view text);
// A selection as a log line writes it: ["a", "b"].
std::string fmt_keys(std::span<const std::string> keys);

}  // namespace ulvo_components::lists::select
