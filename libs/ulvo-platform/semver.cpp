/*
 * Parses, prints and orders semantic versions. parse_version cuts the text into numbers,
 * pre-release and build parts, then validates them with parse_number and parse_identifiers; the
 * first failure ends the parse with an error that quotes the whole text. Identifiers are kept as
 * text, so to_string gives back exactly what was parsed, leading zeros in build metadata included.
 * compare goes through the fields in order of weight and calls two parsed versions equal only when
 * their texts are the same.
 */
#include "libs/ulvo-platform/semver.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace ulvo_platform::semver {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Plain range checks keep this to ASCII whatever the locale; the bytes of a multi-byte character
// are refused.
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Empty text does not count as digits, which lets compare_identifier subtract one from a size
// without wrapping.
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

Error invalid(std::string_view text, std::string_view why) {
  return Error(ErrorKind::InvalidData, fmt::format("{:?} is not a semantic version: {}", text, why));
}

Result<std::uint64_t> parse_number(std::string_view whole, std::string_view part, std::string_view name) {
  if (part.empty()) return invalid(whole, fmt::format("empty {} version number", name));
  if (!all_digits(part)) return invalid(whole, fmt::format("unexpected character in {} version number", name));
  if (part.size() > 1 && part[0] == '0') return invalid(whole, fmt::format("leading zero in {} version number", name));
  std::uint64_t value = 0;
  for (char c : part) {
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so value never wraps. With 1844674407370955161 so far, a further 5
    // gives exactly UINT64_MAX and passes, while a 6 lowers the bound to 1844674407370955160 and
    // is refused.
    if (value > (UINT64_MAX - digit) / 10) return invalid(whole, fmt::format("{} version number is too large", name));
    value = value * 10 + digit;
  }
  return value;
}

Result<std::vector<std::string>> parse_identifiers(std::string_view whole, std::string_view part,
                                                  std::string_view name, bool numeric_without_zero) {
  std::vector<std::string> identifiers;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = part.find('.', start);
    // A trailing dot leads to one more round with an empty identifier, so "rc." is refused just
    // like "a..b" and an empty part.
    std::string_view identifier = part.substr(start, dot == std::string_view::npos ? part.npos : dot - start);
    if (identifier.empty()) return invalid(whole, fmt::format("empty identifier in {}", name));
    if (!std::all_of(identifier.begin(), identifier.end(), is_identifier_char))
      return invalid(whole, fmt::format("unexpected character in {}", name));
    if (numeric_without_zero && all_digits(identifier) && identifier.size() > 1 && identifier[0] == '0')
      return invalid(whole, fmt::format("leading zero in a numeric {} identifier", name));
    identifiers.emplace_back(identifier);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return identifiers;
}

// Numeric identifiers rank below alphanumeric ones; numbers compare by value (by length first,
// since they carry no leading zeros there), and for build metadata then by length: 1 < 01 < 2.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  bool a_numeric = all_digits(a);
  bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    // Drops leading zeros but keeps the last digit: "007" becomes "7", and "000", where the search
    // finds nothing, becomes "0". With the zeros gone the longer number is the larger, and at
    // equal length text order is number order, so numbers beyond 64 bits compare correctly too.
    std::string_view a_value = std::string_view(a).substr(std::min(a.find_first_not_of('0'), a.size() - 1));
    std::string_view b_value = std::string_view(b).substr(std::min(b.find_first_not_of('0'), b.size() - 1));
    if (a_value.size() != b_value.size()) return a_value.size() <=> b_value.size();
    if (auto order = a_value.compare(b_value); order != 0) return order <=> 0;
    return a.size() <=> b.size();
  }
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  // Byte order, so "RC" ranks below "rc".
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (auto order = compare_identifier(a[i], b[i]); order != 0) return order;
  }
  // When one list begins the other, the shorter ranks lower: "rc" before "rc.1". An empty list is
  // thus below a filled one, which is what compare needs for build metadata.
  return a.size() <=> b.size();
}

}  // namespace

std::string Version::to_string() const {
  std::string text = fmt::format("{}.{}.{}", major, minor, patch);
  if (!pre.empty()) text += fmt::format("-{}", fmt::join(pre, "."));
  if (!build.empty()) text += fmt::format("+{}", fmt::join(build, "."));
  return text;
}

Result<Version> parse_version(std::string_view text) {
  std::string_view rest = text;
  std::string_view build_part;
  bool has_build = false;
  // Build metadata goes first because it may contain "-": "1.2.3+a-b" has no pre-release. The
  // pre-release then starts at the first dash left, so "1.2.3-rc-1" gives "rc-1".
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    build_part = rest.substr(plus + 1);
    rest = rest.substr(0, plus);
    has_build = true;
  }
  std::string_view pre_part;
  // Keeps "1.2.3-" apart from "1.2.3": the first has an empty part that parse_identifiers must
  // refuse.
  bool has_pre = false;
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    pre_part = rest.substr(dash + 1);
    rest = rest.substr(0, dash);
    has_pre = true;
  }
  std::string_view numbers[3];
  for (int i = 0; i < 3; ++i) {
    auto dot = rest.find('.');
    if (i < 2 && dot == std::string_view::npos) return invalid(text, "expected major.minor.patch");
    numbers[i] = i < 2 ? rest.substr(0, dot) : rest;
    if (i < 2) rest = rest.substr(dot + 1);
  }
  Version version;
  auto major = parse_number(text, numbers[0], "major");
  if (!major) return major.error();
  auto minor = parse_number(text, numbers[1], "minor");
  if (!minor) return minor.error();
  auto patch = parse_number(text, numbers[2], "patch");
  if (!patch) return patch.error();
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  if (has_pre) {
    auto pre = parse_identifiers(text, pre_part, "pre-release", true);
    if (!pre) return pre.error();
    version.pre = std::move(*pre);
  }
  if (has_build) {
    auto build = parse_identifiers(text, build_part, "build metadata", false);
    if (!build) return build.error();
    version.build = std::move(*build);
  }
  return version;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // Settled before the lists are compared, because compare_identifiers would put the empty one
  // first, and 1.0.0 must rank above 1.0.0-rc.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto order = compare_identifiers(a.pre, b.pre); order != 0) return order;
  return compare_identifiers(a.build, b.build);
}

}  // namespace ulvo_platform::semver
