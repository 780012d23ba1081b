#pragma once
// Small text helpers that several layers share: lossy UTF-8 decoding, Unicode white-space
// trimming, the quoted, escaped form used in error texts, and the readable cuts and excerpts of
// texts that come from outside.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ulvo_base {

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Whether the bytes are valid UTF-8.
bool is_valid_utf8(std::string_view bytes);

// Unicode White_Space at both ends removed (the text must be valid UTF-8).
std::string_view trim_unicode_whitespace(std::string_view text);
std::string_view trim_unicode_whitespace_end(std::string_view text);
std::string_view trim_unicode_whitespace_start(std::string_view text);

// The text in double quotes with quotes, backslashes, control characters and invisible
// formatting characters escaped by a backslash: "a\"b\n", and "\u{1b}" for other ones.
std::string quoted(std::string_view text);

// The invisible formatting characters: the bidirectional controls (U+202A-U+202E, U+2066-U+2069,
// U+200E, U+200F) and the zero-width ones (U+200B-U+200D, U+2060, U+FEFF). Drawn raw, they
// reorder or hide the characters around them, so that one name reads like another.
bool is_invisible_format(std::uint32_t code);

// A name from outside drawn on one line: when it holds a control or an invisible formatting
// character, those and its backslashes escaped that way ("a\nb" shows as a, backslash, n, b;
// U+202E as "\u{202e}"; a backslash doubled), so that no part of it is cut, hidden or turned
// round and two names never look alike; else the name as it is, its backslashes single.
std::string controls_escaped(std::string_view text);

// A text of several lines from outside (a message, git's words in a failure): when it holds an
// invisible formatting character, those and its backslashes escaped; line ends, tabs and every
// other character stay.
std::string invisibles_escaped(std::string_view text);

// How many bytes of a text from outside (program output, a path, file contents) a message, a
// toast or a log line quotes: enough to read, short enough to lay out at once.
inline constexpr std::size_t kReadableBytes = 300;

// The text when it has at most `limit` bytes; else its first whole UTF-8 characters within the
// limit followed by "…".
std::string readable(std::string_view text, std::size_t limit = kReadableBytes);
// The same for a log line, which also keeps the size: "abc… (1048576 bytes)".
std::string readable_counted(std::string_view text, std::size_t limit = kReadableBytes);

// How a message and a log line quote an answer from outside that may be megabytes long (junk
// on a git's output): its first whole UTF-8 characters within `limit` bytes and, when more
// followed, " (and {n} more bytes)". `quoted_excerpt` puts those characters through `quoted`.
std::string excerpt(std::string_view text, std::size_t limit = kReadableBytes);
std::string quoted_excerpt(std::string_view text, std::size_t limit = kReadableBytes);

// How a failure's message and its log line quote what a program wrote: whole when it reads as a
// few lines of text, so that the program's own words stay whole, and cut only where it stops
// reading. A line redrawn by carriage returns keeps only its last state; a line with bytes that
// are no text is quoted escaped by `quoted_excerpt`, any other by `excerpt` with its invisible
// formatting characters escaped; of
// many lines (a flood of records, a hook's long output) the head and the tail stay around the
// count of the lines left out.
std::string report_excerpt(std::string_view text);

// Two lower-case hexadecimal digits per byte, most significant first.
std::string hex_lower(std::string_view bytes);

}  // namespace ulvo_base
