#pragma once
// Cutting one line of text to the width it gets, with a trailing "…". The search over the cut
// length halves its range at each step, so a long text is laid out about log2(n) times, never
// once per character.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ulvo_components::typography::fit {

// The width of a text laid out as one line in the current text style.
using MeasureLine = std::function<float(std::string_view text)>;

// The text to draw in `available` pixels: the text itself when it fits, else its longest cut
// with "…" that fits, else nothing.
std::string fit_text(std::string_view text, float available, const MeasureLine& measure);

// The first `k` characters of `text` (Unicode scalar values), with trailing white space and
// ",", ".", ":", ";" removed, followed by "…". `starts` holds the byte offset of each character
// and the text's length last.
std::string cut_with_ellipsis(std::string_view text, const std::vector<std::size_t>& starts, std::size_t k);

// The byte offsets of the characters of a UTF-8 text, with the text's length last.
std::vector<std::size_t> char_starts(std::string_view text);

}  // namespace ulvo_components::typography::fit
