#pragma once
// The built-in locales: seven records with their codes, names, date patterns, digit separators
// and writing direction.

#include <span>
#include <string_view>

namespace ulvo_components::i18n::locale {

struct Locale {
  char32_t group_separator;
  char32_t decimal_separator;
  std::string_view code;  // "en-US"
  std::string_view native_name;
  std::string_view date_format;  // strftime style; "%-d" drops the leading zero
  bool rtl;
};

// The seven records, in table order.
std::span<const Locale> locales();

// The record whose code is exactly `code`; any other code stops the program.
Locale locale_by_code(std::string_view code);

}  // namespace ulvo_components::i18n::locale
