/*
 * Keeps a list's cursor on the same row while rows and selection change, and works out where an
 * action or typed text leads. In a frame, `sync_cursor` comes first because it changes only keys,
 * which `resolve_cursor` then turns into row indexes. An action computes its result with
 * `selection_after` and moves the cursor with `place_cursor`. The row searches skip unavailable
 * rows and answer nullopt when none qualifies.
 */
#include "components/src/lists/cursor.h"

#include <algorithm>
#include <utility>

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "libs/ulvo-base/text.h"

namespace ulvo_components::lists::select {

namespace {

std::optional<std::size_t> position_of(const Rows& rows, const std::optional<std::string>& key) {
  if (!key) return std::nullopt;
  auto found = std::find(rows.keys.begin(), rows.keys.end(), *key);
  if (found == rows.keys.end()) return std::nullopt;
  return static_cast<std::size_t>(found - rows.keys.begin());
}

bool one_character(std::string_view text) {
  std::int32_t end = 0;
  UChar32 c;
  U8_NEXT(text.data(), end, static_cast<std::int32_t>(text.size()), c);
  return !text.empty() && static_cast<std::size_t>(end) == text.size();
}

}  // namespace

// Must run after `selected` is filled and again after it changes: `is_selected` does a binary
// search here, and the views point into the strings of `selected`.
void Rows::index_selection() {
  selected_sorted.assign(selected.begin(), selected.end());
  std::sort(selected_sorted.begin(), selected_sorted.end());
}

void sync_cursor(Cursor& cursor, const std::vector<std::string>& selected) {
  if (cursor.seen && *cursor.seen == selected) return;
  // A report is used up by the first changed selection, whether or not it matches. While the
  // selection stays as last seen, the return above leaves the report waiting for the owner's
  // answer.
  auto reported = std::exchange(cursor.reported, std::nullopt);
  if ((!reported || *reported != selected) && !selected.empty()) {
    cursor.key = selected.front();
    cursor.anchor_key = selected.front();
  }
  cursor.seen = selected;
}

void resolve_cursor(Cursor& cursor, const Rows& rows) {
  // If the cursor was on row 4 and its key is gone from a list of 3 rows, it lands on row 2. The
  // key itself is kept, so the cursor returns to that row if it reappears. With no rows the index
  // is 0, which names no row.
  cursor.index = position_of(rows, cursor.key).value_or(std::min(cursor.index, rows.last()));
  cursor.anchor = position_of(rows, cursor.anchor_key).value_or(std::min(cursor.anchor, rows.last()));
}

std::vector<std::string> selection_after(const Rows& rows, std::size_t target, std::size_t anchor, SelectMode mode) {
  std::size_t low = std::min(target, anchor), high = std::max(target, anchor);
  std::vector<std::string> selection;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    bool was = rows.is_selected(rows.keys[i]);
    bool in = false;
    switch (mode) {
      case SelectMode::Replace: in = i == target; break;
      // Flips the target and leaves the other rows as they were.
      case SelectMode::Toggle: in = was != (i == target); break;
      case SelectMode::Extend: in = i >= low && i <= high; break;
      case SelectMode::All: in = true; break;
    }
    // An unavailable row never joins a selection; one the owner selected stays in it.
    if (in && (rows.available(i) || was)) selection.push_back(rows.keys[i]);
  }
  return selection;
}

void place_cursor(Cursor& cursor, const Rows& rows, std::size_t target, SelectMode mode) {
  cursor.index = target;
  // Keeping the anchor lets successive extensions pivot on one row: from anchor 4, extending to 1
  // and then to 6 selects 1 to 4, then 4 to 6.
  if (mode != SelectMode::Extend) cursor.anchor = target;
  cursor.key = rows.keys[target];
  cursor.anchor_key = rows.keys[std::min(cursor.anchor, rows.last())];
}

std::optional<std::size_t> available_above(const Rows& rows, std::size_t from) {
  // The test runs before the decrement, so the body sees `from` - 1 down to 0 and the unsigned
  // index never wraps there. Passing the row count starts at the last row.
  for (std::size_t i = std::min(from, rows.size()); i-- > 0;)
    if (rows.available(i)) return i;
  return std::nullopt;
}

std::optional<std::size_t> available_below(const Rows& rows, std::size_t from) {
  for (std::size_t i = from + 1; i < rows.size(); ++i)
    if (rows.available(i)) return i;
  return std::nullopt;
}

std::optional<std::size_t> first_available(const Rows& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows.available(i)) return i;
  return std::nullopt;
}

std::optional<std::size_t> last_available(const Rows& rows) { return available_above(rows, rows.size()); }

std::string_view type_ahead(Cursor& cursor, std::string_view text, ulvo_gui::Instant now) {
  // The pause counts from the latest input, not the first: letters typed at 0, 700 and 1400 ms
  // form one query.
  if (!cursor.typed_at || now - *cursor.typed_at > kTypeAheadPause) cursor.typed.clear();
  cursor.typed += lower_case(text);
  cursor.typed_at = now;
  return cursor.typed;
}

std::optional<std::size_t> type_ahead_match(const Rows& rows, std::size_t cursor, std::string_view query) {
  std::size_t n = rows.size();
  if (n == 0) return std::nullopt;
  // A single character moves on from the cursor row, so repeating it walks through the rows
  // that start with it; a longer query may keep the cursor row.
  std::size_t start = (one_character(query) ? cursor + 1 : cursor) % n;
  for (std::size_t step = 0; step < n; ++step) {
    std::size_t row = (start + step) % n;
    // The buffer from `type_ahead` is already lower case, so only the label is converted here; a
    // query with capitals would not match.
    if (rows.available(row) && lower_case(rows.label(row)).starts_with(query)) return row;
  }
  return std::nullopt;
}

std::string lower_case(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string lower(text);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
  }
  // The root locale keeps the result independent of the user's language, so "I" becomes "i" here
  // as in the ASCII path.
  std::string lower;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(lower);
  return lower;
}

std::string fmt_keys(std::span<const std::string> keys) {
  std::string out = "[";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) out += ", ";
    out += ulvo_base::quoted(keys[i]);
  }
  out += "]";
  return out;
}

}  // namespace ulvo_components::lists::select
