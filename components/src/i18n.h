#pragma once
// Text lookup by dotted key in the active locale: the `I18n` global with the app's catalogues,
// the "{name}" placeholders, and the two lookups: `i18n_lookup`, strict, for the app's own keys,
// and `translate`, which always has a text for the library's keys. Texts of right-to-left
// locales begin with U+200F.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "components/src/i18n/builtin.h"
#include "components/src/i18n/locale.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_gui {
class App;
}

namespace ulvo_components::i18n {

using locale::Locale;

// One placeholder value: "{name}" in a text becomes `value`.
struct Arg {
  std::string_view name;
  std::string_view value;
};
using Args = std::span<const Arg>;

// One locale's texts. Keys and texts are static texts of the program, held without copying.
struct Catalog {
  std::string_view code;
  std::unordered_map<std::string_view, std::string_view> messages;
};

struct I18n {
  std::vector<Catalog> catalogs;  // in the order added; the first one fixes the key set
  Locale locale;
};

I18n i18n_new(std::string_view code);
// `i18n` with one more catalogue. A repeated key, a second catalogue of one code, or a key set
// that differs from the first catalogue's stops the program.
I18n with_catalog(I18n i18n, std::string_view code, std::span<const builtin::Message> messages);

// The text of `key` in the active locale's catalogue; a missing catalogue, key or argument stops
// the program.
std::string i18n_lookup(const I18n& i18n, std::string_view key, Args args = {});
std::string i18n_lookup(const I18n& i18n, std::string_view key, std::initializer_list<Arg> args);

// The text of `key`: the active locale's catalogue of the app's `I18n` global when it has the
// key, else the library's own text; the English one when the app has no `I18n`.
std::string translate(const ulvo_gui::App& app, std::string_view key, Args args = {});
std::string translate(const ulvo_gui::App& app, std::string_view key, std::initializer_list<Arg> args);
// The same over an `I18n` that may be absent.
std::string translate_with(const I18n* i18n, std::string_view key, Args args = {});

// `text` with each "{name}" replaced by its argument; an error text for "a { without }" or
// "no argument {name}".
ulvo_base::Result<std::string> fill_placeholders(std::string_view text, Args args);

using builtin::builtin_text;
using locale::locale_by_code;

}  // namespace ulvo_components::i18n
