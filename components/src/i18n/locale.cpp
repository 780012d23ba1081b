/*
 * Keeps the locale records in a constant table and finds one by comparing codes exactly. Records
 * are handed out as copies whose views point at string literals, so they stay valid for the whole
 * run.
 */
#include "components/src/i18n/locale.h"

#include <array>

#include <fmt/format.h>

#include "libs/ulvo-base/panic.h"

namespace ulvo_components::i18n::locale {

namespace {

// Both separators have one type, group first, so a swapped pair would still compile.
constexpr std::array<Locale, 7> kLocales{{
    {U',', U'.', "en-US", "English (US)", "%-m/%-d/%y", false},
    {U',', U'.', "en-GB", "English (UK)", "%d/%m/%Y", false},
    {U'.', U',', "de-DE", "Deutsch", "%d.%m.%y", false},
    {U'\u202f', U',', "fr-FR", "Français", "%d/%m/%Y", false},
    {U',', U'.', "ja-JP", "日本語", "%Y/%m/%d", false},
    {U',', U'.', "zh-CN", "中文", "%Y/%-m/%-d", false},
    {U',', U'.', "he-IL", "עברית", "%-d.%-m.%Y", true},
}};

}  // namespace

std::span<const Locale> locales() { return kLocales; }

Locale locale_by_code(std::string_view code) {
  for (const Locale& locale : kLocales)
    if (locale.code == code) return locale;
  ulvo_base::fatal(fmt::format("no locale {}", code));
}

}  // namespace ulvo_components::i18n::locale
