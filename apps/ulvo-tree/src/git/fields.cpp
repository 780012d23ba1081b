/*
 * Reads decimal numbers from git's output and cuts that output into pieces. The cutting functions
 * return slices of the caller's text, which must outlive them; only split_ids copies its pieces.
 * Both number readers handle the sign themselves and leave digits and overflow to one helper, and
 * both forms of split end in one loop. A number that does not read comes back as nullopt, so the
 * caller picks the error to build.
 */
#include "apps/ulvo-tree/src/git/fields.h"

#include <limits>

#include <fmt/format.h>

#include "libs/ulvo-base/text.h"

namespace ulvo_tree::fields {
namespace {

// The bound is tested before multiplying, so `value` never wraps. With the signed maximum
// 9223372036854775807 as `limit` and 922337203685477580 read so far, a final 7 passes, while an 8
// lowers the bound to 922337203685477579 and fails. `limit` must be at least 9, or `limit - digit`
// could wrap.
std::optional<std::uint64_t> digits_value(std::string_view digits, std::uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Where `separator` starts in `text`; a one-byte separator (NUL, record and unit separators,
// tab) takes the plain byte search, which the records of a big log go through millions of times.
std::size_t find_separator(std::string_view text, std::string_view separator) {
  return separator.size() == 1 ? text.find(separator.front()) : text.find(separator);
}

// The pieces of `text` between separators, at most `limit` of them, added to `pieces`.
void append_pieces(std::string_view text, std::string_view separator, std::size_t limit,
                   std::vector<std::string_view>& pieces) {
  // Counting starts at 1 for the rest pushed after the loop: "a,b,c" with limit 2 gives "a" and
  // "b,c", and a limit of 0 still gives one piece. The separator must not be empty, since it would
  // match at 0 and cut nothing off.
  std::size_t count = 1;
  while (count < limit) {
    const auto at = find_separator(text, separator);
    if (at == std::string_view::npos) break;
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
    ++count;
  }
  pieces.push_back(text);
}

}  // namespace

std::optional<std::int64_t> parse_signed(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // The negative range reaches one further, so that -9223372036854775808 reads.
  auto magnitude = digits_value(text, negative ? max + 1 : max);
  if (!magnitude) return std::nullopt;
  // Negated while unsigned: a magnitude of 2^63 has no positive int64_t to negate, but wraps here
  // to the bits of the minimum.
  if (negative) return static_cast<std::int64_t>(0 - *magnitude);
  return static_cast<std::int64_t>(*magnitude);
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  // Just one sign is taken off; "+-5" and "-5" then fail on the minus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return digits_value(text, std::numeric_limits<std::uint64_t>::max());
}

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  return split(text, separator, std::numeric_limits<std::size_t>::max());
}

std::vector<std::string_view> split(std::string_view text, std::string_view separator, std::size_t limit) {
  std::vector<std::string_view> pieces;
  append_pieces(text, separator, limit, pieces);
  return pieces;
}

std::vector<std::string> split_ids(std::string_view text) {
  std::vector<std::string> ids;
  while (true) {
    const auto space = text.find(' ');
    const auto id = text.substr(0, space);
    if (!id.empty()) ids.emplace_back(id);
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return ids;
}

std::string_view strip_line_feeds_end(std::string_view text) {
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

std::string_view strip_line_feeds_start(std::string_view text) {
  while (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  return text;
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> result;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    // A carriage return goes only together with a line feed: "a\r\nb\r" gives "a" and "b\r".
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    result.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return result;
}

ulvo_base::Error invalid_data(std::string_view format, std::string_view piece) {
  // The format is known only at run time, so fmt checks it here and throws on a malformed one.
  return ulvo_base::Error(ulvo_base::ErrorKind::InvalidData, fmt::format(fmt::runtime(format), piece));
}

ulvo_base::Error invalid_data_quoted(std::string_view format, std::string_view piece) {
  // A piece can be megabytes of junk: its first bytes tell what git said.
  return invalid_data(format, ulvo_base::quoted_excerpt(piece));
}

}  // namespace ulvo_tree::fields
