/*
 * Stores the app's texts by locale and turns a key into finished text. Each catalogue is checked
 * against the first one's keys as it is added; a lookup then finds the text, fills its
 * placeholders and puts the direction mark in front for a right-to-left locale. The strict lookup
 * ends the program when the active locale lacks a catalogue or the key, while the translating one
 * falls back to the library's own texts.
 */
#include "components/src/i18n.h"

#include <algorithm>

#include <fmt/format.h>

#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/app.h"

namespace ulvo_components::i18n {

namespace {

constexpr std::string_view kRightToLeftMark = "\u200f";

// ["a.b", "c.d"]
std::string debug_list(const std::vector<std::string_view>& keys) {
  std::string out = "[";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("\"{}\"", keys[i]);
  }
  return out + "]";
}

std::vector<std::string_view> keys_missing_from(const Catalog& have, const Catalog& want) {
  std::vector<std::string_view> missing;
  for (const auto& [key, _] : want.messages)
    if (!have.messages.contains(key)) missing.push_back(key);
  // The map's order is unspecified, so sorting keeps the error message the same from run to run.
  std::sort(missing.begin(), missing.end());
  return missing;
}

// The pointer leads into `i18n.catalogs`, so it holds only while that vector is left unchanged.
// Null means that the locale has no catalogue.
const Catalog* active_catalog(const I18n& i18n) {
  for (const Catalog& catalog : i18n.catalogs)
    if (catalog.code == i18n.locale.code) return &catalog;
  return nullptr;
}

// Runs after the placeholders are filled, so the mark comes first even when the text starts with a
// value.
std::string with_direction(const Locale& locale, std::string text) {
  if (locale.rtl) text.insert(0, kRightToLeftMark);
  return text;
}

}  // namespace

I18n i18n_new(std::string_view code) { return I18n{{}, locale_by_code(code)}; }

I18n with_catalog(I18n i18n, std::string_view code, std::span<const builtin::Message> messages) {
  // The code is taken from the locale table, not from the argument, so the stored view does not
  // depend on the caller's string.
  Catalog catalog{locale_by_code(code).code, {}};
  // A repeated key overwrites its earlier entry and leaves the map smaller than the list: three
  // messages with one key twice give two entries, and 2 != 3 stops the program.
  for (const auto& [key, text] : messages) catalog.messages.insert_or_assign(key, text);
  if (catalog.messages.size() != messages.size())
    ulvo_base::fatal(fmt::format("{} repeats a key", catalog.code));
  for (const Catalog& present : i18n.catalogs)
    if (present.code == catalog.code) ulvo_base::fatal(fmt::format("{} has a catalog", catalog.code));
  // Two one-way differences prove the key sets equal. Comparing with the first catalogue is
  // enough, since those in between passed the same check.
  if (!i18n.catalogs.empty()) {
    const Catalog& first = i18n.catalogs.front();
    auto missing = keys_missing_from(catalog, first);
    if (!missing.empty())
      ulvo_base::fatal(fmt::format("{} misses {} from {}", catalog.code, debug_list(missing), first.code));
    auto extra = keys_missing_from(first, catalog);
    if (!extra.empty())
      ulvo_base::fatal(fmt::format("{} has {}, which {} lacks", catalog.code, debug_list(extra), first.code));
  }
  i18n.catalogs.push_back(std::move(catalog));
  return i18n;
}

std::string i18n_lookup(const I18n& i18n, std::string_view key, Args args) {
  const Catalog* catalog = active_catalog(i18n);
  if (!catalog) ulvo_base::fatal(fmt::format("no catalog for {}", i18n.locale.code));
  auto found = catalog->messages.find(key);
  if (found == catalog->messages.end())
    ulvo_base::fatal(fmt::format("no message {} in {}", key, i18n.locale.code));
  auto filled = fill_placeholders(found->second, args);
  if (!filled.ok()) ulvo_base::fatal(fmt::format("{} in {}: {}", key, i18n.locale.code, filled.error().text()));
  return with_direction(i18n.locale, std::move(filled.value()));
}

std::string i18n_lookup(const I18n& i18n, std::string_view key, std::initializer_list<Arg> args) {
  return i18n_lookup(i18n, key, Args(args.begin(), args.size()));
}

std::string translate(const ulvo_gui::App& app, std::string_view key, Args args) {
  return translate_with(app.has_global<I18n>() ? &app.global<I18n>() : nullptr, key, args);
}

std::string translate(const ulvo_gui::App& app, std::string_view key, std::initializer_list<Arg> args) {
  return translate(app, key, Args(args.begin(), args.size()));
}

std::string translate_with(const I18n* i18n, std::string_view key, Args args) {
  std::string_view text;
  if (!i18n) {
    text = builtin_text("en-US", key);
  } else if (const Catalog* catalog = active_catalog(*i18n); catalog && catalog->messages.contains(key)) {
    // The app may override any of the library's texts; only the active locale's catalogue counts.
    text = catalog->messages.at(key);
  } else {
    // With he-IL active and no catalogue for it, this gives the English text, which still gets the
    // right-to-left mark below.
    text = builtin_text(i18n->locale.code, key);
  }
  auto filled = fill_placeholders(text, args);
  if (!filled.ok()) ulvo_base::fatal(fmt::format("{}: {}", key, filled.error().text()));
  if (!i18n) return std::move(filled.value());
  return with_direction(i18n->locale, std::move(filled.value()));
}

ulvo_base::Result<std::string> fill_placeholders(std::string_view text, Args args) {
  std::string out;
  out.reserve(text.size());
  while (true) {
    // For "Find {query}" `open` is 5 and `close` is 11, so the name is the 5 characters from 6. A
    // } outside a placeholder is copied as it stands.
    std::size_t open = text.find('{');
    if (open == std::string_view::npos) {
      out += text;
      return out;
    }
    out += text.substr(0, open);
    std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos)
      return ulvo_base::Error(ulvo_base::ErrorKind::InvalidInput, "a { without }");
    std::string_view name = text.substr(open + 1, close - open - 1);
    auto arg = std::find_if(args.begin(), args.end(), [&](const Arg& a) { return a.name == name; });
    if (arg == args.end())
      return ulvo_base::Error(ulvo_base::ErrorKind::InvalidInput, fmt::format("no argument {}", name));
    // A value from outside (a name, git's words) never turns the text around it.
    out += ulvo_base::invisibles_escaped(arg->value);
    // The scan goes on in the template only, so a brace inside a value is never taken for a
    // placeholder.
    text.remove_prefix(close + 1);
  }
}

}  // namespace ulvo_components::i18n
