#pragma once
// The library's own texts, in English and in Chinese (simplified script): two tables with the
// same keys in the same order.

#include <span>
#include <string_view>
#include <utility>

namespace ulvo_components::i18n::builtin {

using Message = std::pair<std::string_view, std::string_view>;  // key, text

std::span<const Message> english_texts();
std::span<const Message> chinese_texts();

// The library's text for `key`: Chinese for exactly "zh-CN", else English; a key missing from
// the Chinese table comes from the English one; a key in neither stops the program.
std::string_view builtin_text(std::string_view code, std::string_view key);

}  // namespace ulvo_components::i18n::builtin
