#pragma once
// Small readers shared by the parsers of git's machine-readable output: decimal numbers as git
// prints them, cutting at a separator, and the InvalidData error of a piece that did not read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/error.h"

namespace ulvo_tree::fields {

// A signed 64-bit decimal: an optional "+" or "-", then at least one digit; overflow fails.
std::optional<std::int64_t> parse_signed(std::string_view text);
// An unsigned 64-bit decimal: one optional "+", then at least one digit; overflow fails.
std::optional<std::uint64_t> parse_unsigned(std::string_view text);

// The pieces between every `separator`, empty ones kept ("a,,b" is a, "", b; "" is one "").
std::vector<std::string_view> split(std::string_view text, std::string_view separator);
// At most `limit` pieces; the last keeps any further separators.
std::vector<std::string_view> split(std::string_view text, std::string_view separator, std::size_t limit);

// The space-separated ids of a %P field, empty pieces left out.
std::vector<std::string> split_ids(std::string_view text);

// Every line feed at the end removed.
std::string_view strip_line_feeds_end(std::string_view text);
// Every line feed at the start removed.
std::string_view strip_line_feeds_start(std::string_view text);

// The lines of a text: each ends at a line feed, a carriage return before it is dropped; the
// empty piece after a final line feed is no line.
std::vector<std::string_view> lines(std::string_view text);

// Kind InvalidData with `format` filled with the piece as it stands.
ulvo_base::Error invalid_data(std::string_view format, std::string_view piece);
// Kind InvalidData with `format` filled with the piece quoted and escaped: its first bytes and
// the count of the rest when it is long (`quoted_excerpt`).
ulvo_base::Error invalid_data_quoted(std::string_view format, std::string_view piece);

}  // namespace ulvo_tree::fields
