/*
 * Builds a plain-text report from the end of an application's log and, on request, replaces paths
 * and given names in it with markers. The log is first described by path and byte limit, then read
 * from its end, cut to whole lines and made valid UTF-8 before it is joined under a header.
 * Scrubbing works line by line on decoded characters: a path is recognised by how it starts and
 * what stands before it, and its end depends on an opening quote. Names are replaced last, over
 * the whole text.
 */
#include "libs/ulvo-platform/diagnostics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "libs/ulvo-base/fd.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_platform::diagnostics {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOsName = "linux";
constexpr std::string_view kArchName = "x86_64";
constexpr std::string_view kPathMarker = "<path>";
constexpr std::string_view kUserMarker = "<user>";
// A path may start right after one of these (or white space, or at the start of the line).
constexpr std::u32string_view kTokenDelimiters = U"\"'([=:<";

// Covers Unicode white space beyond ASCII, so a path after a no-break space (U+00A0) is found too.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_scheme_char(char32_t c) { return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-'; }

struct Scalar {
  char32_t value;
  std::size_t offset;  // in bytes
  std::size_t length;
};

// The scalar values of valid UTF-8 text (an invalid byte counts as U+FFFD of one byte).
std::vector<Scalar> decode(std::string_view text) {
  std::vector<Scalar> scalars;
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = byte < 0x80 ? 1 : byte >> 5 == 0x6 ? 2 : byte >> 4 == 0xe ? 3 : byte >> 3 == 0x1e ? 4 : 1;
    // A sequence cut off by the end of the text counts as one byte, so the loop below stays inside
    // the text.
    if (i + length > text.size()) length = 1;
    // The mask keeps the lead byte's payload bits: for "é" (C3 A9), 0xc3 & 0x1f is 3, and (3 << 6)
    // | 0x29 is 0xe9.
    char32_t value = length == 1 ? (byte < 0x80 ? byte : 0xfffd) : byte & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    scalars.push_back({value, i, length});
    i += length;
  }
  return scalars;
}

bool token_starts(const std::vector<Scalar>& s, std::size_t i) {
  // Past the end this gives 0, which equals none of the characters compared below, so looking
  // ahead needs no bounds check.
  auto at = [&](std::size_t k) -> char32_t { return k < s.size() ? s[k].value : 0; };
  char32_t c = at(i);
  // The size check matters because 0 is not white space: without it a lone slash at the end would
  // count as a path.
  if ((c == '/' || c == '\\') && i + 1 < s.size() && !is_white_space(at(i + 1))) return true;
  if (c == '~' && at(i + 1) == '/') return true;
  if (is_ascii_letter(c) && at(i + 1) == ':' && (at(i + 2) == '/' || at(i + 2) == '\\')) return true;
  std::size_t run = i;
  while (run < s.size() && is_scheme_char(s[run].value)) ++run;
  return run - i >= 2 && at(run) == ':' && at(run + 1) == '/' && at(run + 2) == '/';
}

// Where the token that starts at `i` ends (exclusive), in scalars.
std::size_t token_end(const std::vector<Scalar>& s, std::size_t i) {
  std::size_t line_end = s.size();
  // The newline stays outside the token, so that the marker does not join two lines.
  if (line_end > 0 && s[line_end - 1].value == '\n') --line_end;
  char32_t before = i > 0 ? s[i - 1].value : 0;
  // A quoted path ends before its closing quote: open "/a b/c" failed becomes open "<path>"
  // failed. With no opening or no closing quote the token runs to the end of the line, because a
  // path may hold spaces.
  if (before == '"') {
    for (std::size_t k = i; k < s.size(); ++k) {
      if (s[k].value == '\\') {
        ++k;
      } else if (s[k].value == '"') {
        return k;
      }
    }
  } else if (before == '\'') {
    for (std::size_t k = i; k < s.size(); ++k) {
      if (s[k].value == '\'') return k;
    }
  }
  return line_end;
}

// The needle must not be empty, or the search would never advance; scrub_report drops empty names
// first.
void replace_all(std::string& text, std::string_view needle, std::string_view replacement) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, from)) {
    out.append(text, from, at - from);
    out.append(replacement);
    from = at + needle.size();
  }
  out.append(text, from, std::string::npos);
  text = std::move(out);
}

// The end of the file after its first full line, at most `max_bytes` of it.
Result<std::string> file_tail(const ReportFile& file) {
  auto opened = ulvo_base::open_regular_file(file.path, O_RDONLY);
  if (!opened) return opened.error();
  const int fd = *opened;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Error::from_errno(errno);
  auto size = static_cast<std::uint64_t>(info.st_size);
  std::uint64_t offset = 0;
  bool cut_inside_line = false;
  // With 25 bytes and a limit of 10 the tail starts at offset 15. Byte 14 tells whether a line
  // starts there: if it is not a newline, the tail begins inside a line and that piece is dropped.
  if (size > file.max_bytes) {
    offset = size - file.max_bytes;
    char before = 0;
    ssize_t got = ::pread(fd, &before, 1, static_cast<off_t>(offset - 1));
    if (got < 0) return Error::from_errno(errno);
    if (got == 0) return Error(ErrorKind::UnexpectedEof, "failed to fill whole buffer");
    cut_inside_line = before != '\n';
  }
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return Error::from_errno(errno);
  std::string bytes;
  char buffer[65536];
  // The limit holds even if the log grows while it is read.
  while (bytes.size() < file.max_bytes) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, file.max_bytes - bytes.size()));
    ssize_t got = ::read(fd, buffer, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Error::from_errno(errno);
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  if (cut_inside_line) {
    std::size_t newline = bytes.find('\n');
    bytes.erase(0, newline == std::string::npos ? bytes.size() : newline + 1);
  }
  return bytes;
}

// The path's last component as text; "." and ".." name no file.
std::string section_name(const fs::path& path) {
  fs::path name = path.filename();
  if (name == "." || name == "..") return "";
  return ulvo_base::utf8_lossy(name.native());
}

}  // namespace

Result<std::vector<ReportFile>> diagnostics_files(apps::App app) {
  auto folder = apps::app_dir(app);
  if (!folder) return Error(ErrorKind::Other, folder.error().text());
  fs::path log = *folder / "ulvo.log";
  struct stat info {};
  if (::stat(log.c_str(), &info) != 0) {
    // A log that does not exist yet gives an empty list rather than an error.
    if (errno == ENOENT) return std::vector<ReportFile>{};
    return Error::from_errno(errno, log.string());
  }
  // If the log grows before it is read, file_tail takes this many bytes from the new end.
  return std::vector<ReportFile>{{log, std::min<std::uint64_t>(static_cast<std::uint64_t>(info.st_size), kLogTailBytes)}};
}

Result<std::string> diagnostics_report(apps::App app, const std::vector<ReportFile>& files,
                                       const std::optional<std::vector<std::string>>& names) {
  std::string text = fmt::format("{} {} diagnostics\nsystem: {} {}\n", apps::display_name(app), apps::kVersion, kOsName,
                                 kArchName);
  for (const ReportFile& file : files) {
    auto tail = file_tail(file);
    if (!tail) return tail.error();
    text += fmt::format("\n===== {} =====\n", section_name(file.path));
    text += ulvo_base::utf8_lossy(*tail);
  }
  // Without a list nothing is scrubbed; an empty list still replaces the paths.
  if (names) return scrub_report(*names, text);
  return text;
}

std::string scrub_paths(std::string_view line) {
  std::vector<Scalar> s = decode(line);
  std::string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < s.size();) {
    // The character before decides whether a path may start: "key=/etc/x" becomes "key=<path>",
    // while "and/or" stays.
    bool may_start = i == 0 || is_white_space(s[i - 1].value) ||
                     kTokenDelimiters.find(s[i - 1].value) != std::u32string_view::npos;
    if (may_start && token_starts(s, i)) {
      out += kPathMarker;
      i = token_end(s, i);
      continue;
    }
    out.append(line.substr(s[i].offset, s[i].length));
    ++i;
  }
  return out;
}

std::string scrub_report(const std::vector<std::string>& names, std::string_view text) {
  std::string scrubbed;
  scrubbed.reserve(text.size());
  // Each slice is one line with its newline, so a path without a closing quote can't swallow later
  // lines.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t newline = text.find('\n', start);
    std::size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
    scrubbed += scrub_paths(text.substr(start, end - start));
    start = end;
  }
  std::vector<std::string> prepared;
  for (const std::string& name : names) {
    std::string valid = ulvo_base::utf8_lossy(name);
    std::string_view trimmed = ulvo_base::trim_unicode_whitespace(valid);
    if (!trimmed.empty()) prepared.emplace_back(trimmed);
  }
  // Longest first, so that a full name goes before a shorter name inside it.
  std::stable_sort(prepared.begin(), prepared.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& name : prepared) replace_all(scrubbed, name, kUserMarker);
  return scrubbed;
}

}  // namespace ulvo_platform::diagnostics
