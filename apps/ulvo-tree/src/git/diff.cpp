#include "apps/ulvo-tree/src/git/diff.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/fields.h"
#include "libs/ulvo-base/files.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_tree::diff {
namespace {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;
namespace view = ulvo_components::git::diff;

// Why a decimal could not be read, worded as the standard number reader words it.
enum class NumberFault { Empty, InvalidDigit, TooLarge };

std::string_view describe(NumberFault fault) {
  switch (fault) {
    case NumberFault::Empty: return "cannot parse integer from empty string";
    case NumberFault::InvalidDigit: return "invalid digit found in string";
    case NumberFault::TooLarge: return "number too large to fit in target type";
  }
  return "";
}

// An unsigned 64-bit decimal, one leading "+" tolerated.
std::variant<std::uint64_t, NumberFault> read_u64(std::string_view text) {
  if (text.empty()) return NumberFault::Empty;
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.empty()) return NumberFault::InvalidDigit;
  }
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return NumberFault::InvalidDigit;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return NumberFault::TooLarge;
    value = value * 10 + digit;
  }
  return value;
}

std::string_view without_trailing_crs(std::string_view text) {
  while (text.ends_with('\r')) text.remove_suffix(1);
  return text;
}

// The index version of a path. The explicit stage keeps a path such as "1:x" from being read as
// stage 1 of "x".
std::string index_name(const std::string& path) { return ":0:" + path; }

const status::Changed* changed_of(const status::StatusEntry& entry) {
  return std::get_if<status::Changed>(&entry.kind);
}

std::optional<PictureFormat> picture_format(const std::string& path) {
  const auto found = path_extension(path);
  if (!found) return std::nullopt;
  const std::string& extension = *found;
  if (extension == "png") return PictureFormat::Png;
  if (extension == "jpg" || extension == "jpeg") return PictureFormat::Jpeg;
  if (extension == "webp") return PictureFormat::Webp;
  if (extension == "gif") return PictureFormat::Gif;
  if (extension == "bmp") return PictureFormat::Bmp;
  if (extension == "tif" || extension == "tiff") return PictureFormat::Tiff;
  if (extension == "ico") return PictureFormat::Ico;
  return std::nullopt;
}

Result<std::string> read_blob(const git::GitProgram& program, const std::filesystem::path& folder,
                              const std::string& name) {
  return git::run_git(program, folder, {"cat-file", "blob", name});
}

// What git diffs for a work-tree path: a link's target path, or a file's contents.
Result<std::string> read_work_tree_version(const std::filesystem::path& file) {
  struct stat info;
  if (::lstat(file.c_str(), &info) != 0) return Error::from_errno(errno, ulvo_base::utf8_lossy(file.native()));
  if (S_ISLNK(info.st_mode)) return ulvo_base::read_link(file);
  return ulvo_base::read_file(file, kWorkTreeFileLimit);
}

Result<std::uint64_t> work_tree_size(const std::filesystem::path& file) {
  struct stat info;
  if (::lstat(file.c_str(), &info) != 0) return Error::from_errno(errno, ulvo_base::utf8_lossy(file.native()));
  return static_cast<std::uint64_t>(info.st_size);
}

Result<std::optional<std::string>> read_after(const git::GitProgram& program, const std::filesystem::path& folder,
                                              const std::string& path, const NewSide& after) {
  if (std::holds_alternative<AbsentSide>(after)) return std::optional<std::string>();
  Result<std::string> bytes = std::holds_alternative<WorkTreeSide>(after)
                                  ? read_work_tree_version(folder / path)
                                  : read_blob(program, folder, std::get<ObjectSide>(after).name);
  if (!bytes) return bytes.error();
  return std::optional<std::string>(std::move(*bytes));
}

Result<std::optional<std::string>> read_before(const git::GitProgram& program, const std::filesystem::path& folder,
                                               const std::optional<std::string>& before) {
  if (!before) return std::optional<std::string>();
  auto bytes = read_blob(program, folder, *before);
  if (!bytes) return bytes.error();
  return std::optional<std::string>(std::move(*bytes));
}

// The sides of a diff that are submodules (mode 160000). Git diffs such a side as its own text,
// "Subproject commit {id}" with "-dirty" for a dirty work tree; no blob and no file holds it.
struct GitlinkSides {
  bool old_side = false;
  bool new_side = false;
};

GitlinkSides operator|(GitlinkSides a, GitlinkSides b) { return {a.old_side || b.old_side, a.new_side || b.new_side}; }

GitlinkSides gitlink_sides(const std::vector<std::string>& headers) {
  constexpr std::string_view kGitlink = " 160000";
  GitlinkSides sides;
  for (std::string_view header : headers) {
    if (header.starts_with("diff --git ")) continue;
    const bool gitlink = header.ends_with(kGitlink);
    if (header.starts_with("index ")) {
      sides.old_side = sides.old_side || gitlink;
      sides.new_side = sides.new_side || gitlink;
    } else if (header.starts_with("old mode ") || header.starts_with("deleted file mode ")) {
      sides.old_side = sides.old_side || gitlink;
    } else if (header.starts_with("new mode ") || header.starts_with("new file mode ")) {
      sides.new_side = sides.new_side || gitlink;
    }
  }
  return sides;
}

// A submodule side's text as git diffed it: its lines of that side, each with its line feed.
std::string gitlink_text(const std::vector<PatchHunk>& hunks, PatchLineKind side) {
  std::string text;
  for (const auto& hunk : hunks) {
    for (const auto& line : hunk.lines) {
      if (line.kind != side && line.kind != PatchLineKind::Context) continue;
      text += line.text;
      text += '\n';
    }
  }
  return text;
}

// An LFS pointer is a few lines that stand for a large object, and the work tree holds that
// object in its place: a side that is a pointer counts as the size it names, so that a pointer
// and the file it stands for compare like with like.
constexpr std::uint64_t kLfsPointerMost = 1024;

std::optional<std::uint64_t> lfs_pointer_size(std::string_view bytes) {
  constexpr std::string_view kVersion = "version https://git-lfs.github.com/spec/v1\n";
  constexpr std::string_view kSize = "\nsize ";
  if (bytes.size() > kLfsPointerMost || !bytes.starts_with(kVersion)) return std::nullopt;
  const std::size_t at = bytes.find(kSize);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view number = bytes.substr(at + kSize.size());
  return fields::parse_unsigned(number.substr(0, number.find('\n')));
}

std::uint64_t object_size(std::string_view bytes) { return lfs_pointer_size(bytes).value_or(bytes.size()); }

// The size of a side that git keeps as an object or reads from the work tree; one small enough
// to be a pointer is read to tell.
Result<std::uint64_t> side_size(Result<std::uint64_t> size, const std::function<Result<std::string>()>& read) {
  if (!size || *size > kLfsPointerMost) return size;
  auto bytes = read();
  if (!bytes) return bytes.error();
  return object_size(*bytes);
}

Result<FileDiff> binary_of(const git::GitProgram& program, const std::filesystem::path& folder,
                           const std::string& path, const std::optional<std::string>& before, const NewSide& after) {
  auto blob_side = [&](const std::string& name) {
    return side_size(blob_size(program, folder, name), [&] { return read_blob(program, folder, name); });
  };
  BinaryDiff binary;
  if (before) {
    auto size = blob_side(*before);
    if (!size) return size.error();
    binary.old_size = *size;
  }
  if (std::holds_alternative<WorkTreeSide>(after)) {
    auto size = side_size(work_tree_size(folder / path), [&] { return read_work_tree_version(folder / path); });
    if (!size) return size.error();
    binary.new_size = *size;
  } else if (const auto* object = std::get_if<ObjectSide>(&after)) {
    auto size = blob_side(object->name);
    if (!size) return size.error();
    binary.new_size = *size;
  }
  return FileDiff(binary);
}

// The hunks and header lines of git's output; none when git called the file binary.
struct ParsedOutput {
  std::vector<std::string> headers;
  std::vector<PatchHunk> hunks;
  bool binary = false;
};

Result<PatchHunk> parse_hunk_header(std::string_view line) {
  std::string_view rest = line.substr(3);
  std::size_t close = rest.find(" @@");
  if (close == std::string_view::npos) return unread_diff_line(line);
  std::string_view ranges = rest.substr(0, close);
  std::size_t space = ranges.find(' ');
  if (space == std::string_view::npos) return unread_diff_line(line);
  auto old_range = parse_hunk_range(ranges.substr(0, space), '-', line);
  if (!old_range) return old_range.error();
  auto new_range = parse_hunk_range(ranges.substr(space + 1), '+', line);
  if (!new_range) return new_range.error();
  PatchHunk hunk;
  hunk.heading = std::string(ulvo_base::trim_unicode_whitespace_start(rest.substr(close + 3)));
  hunk.old_start = old_range->first;
  hunk.old_count = old_range->second;
  hunk.new_start = new_range->first;
  hunk.new_count = new_range->second;
  return hunk;
}

Result<ParsedOutput> parse_output(std::string_view text) {
  ParsedOutput parsed;
  bool in_header = true;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;

    if (line.starts_with("@@ ")) {
      auto hunk = parse_hunk_header(line);
      if (!hunk) return hunk.error();
      parsed.hunks.push_back(std::move(*hunk));
      in_header = false;
      continue;
    }
    if (line.size() >= 11 && line.starts_with("diff --git ")) {
      in_header = true;
    } else if (!parsed.hunks.empty() && !in_header) {
      auto& lines = parsed.hunks.back().lines;
      char marker = line.empty() ? '\0' : line[0];
      PatchLineKind kind;
      if (marker == ' ') {
        kind = PatchLineKind::Context;
      } else if (marker == '+') {
        kind = PatchLineKind::Added;
      } else if (marker == '-') {
        kind = PatchLineKind::Removed;
      } else if (marker == '\\') {
        if (lines.empty()) return unread_diff_line(line);
        lines.back().newline = false;
        continue;
      } else {
        return unread_diff_line(line);
      }
      lines.push_back(PatchLine{line.substr(1), true, kind});
      continue;
    }
    if (line.size() >= 13 && line.starts_with("Binary files ")) {
      return ParsedOutput{{}, {}, true};
    }
    parsed.headers.emplace_back(line);
  }
  return parsed;
}

// The old file's lines k, k+1, … as context lines, each numbered on the new side by the offset.
// `old_lines` are slices of `old_text`, which the lines share.
Result<void> add_gap(std::vector<view::DiffBlock>& blocks, std::vector<std::optional<std::size_t>>& sources,
                     const std::shared_ptr<const std::string>& old_text,
                     const std::vector<std::string_view>& old_lines, std::uint64_t first, std::uint64_t last,
                     __int128 offset) {
  if (last > old_lines.size()) return Error(ErrorKind::Other, "the old file is shorter than its diff");
  constexpr __int128 kMaxNumber = std::numeric_limits<std::uint64_t>::max();
  view::UnchangedGap gap;
  gap.lines.reserve(static_cast<std::size_t>(last - first + 1));
  // Both sides count up together, so the new side is worked out once for the gap.
  __int128 new_number = static_cast<__int128>(first) + offset;
  for (std::uint64_t k = first; k <= last; ++k, ++new_number) {
    std::optional<std::uint64_t> new_side;
    if (new_number >= 0 && new_number <= kMaxNumber) new_side = static_cast<std::uint64_t>(new_number);
    // Built in place, so that no line's shared text is made twice.
    gap.lines.emplace_back(
        k, new_side, std::vector<view::ByteRange>(),
        shown_line(old_text, without_trailing_crs(old_lines[static_cast<std::size_t>(k - 1)])),
        view::DiffLineKind::Context);
  }
  blocks.emplace_back(std::move(gap));
  sources.push_back(std::nullopt);
  return {};
}

Result<DiffDisplay> text_display(TextDiff text) {
  // The old version is kept whole and its gap lines are slices of it.
  const auto old_text =
      text.old_text ? std::make_shared<const std::string>(std::move(*text.old_text)) : nullptr;
  std::vector<std::string_view> old_lines;
  if (old_text && !old_text->empty()) {
    std::string_view rest = *old_text;
    if (rest.ends_with('\n')) rest.remove_suffix(1);
    while (true) {
      std::size_t feed = rest.find('\n');
      old_lines.push_back(rest.substr(0, feed));
      if (feed == std::string_view::npos) break;
      rest.remove_prefix(feed + 1);
    }
  }
  std::size_t file_sections = 0;
  for (const auto& header : text.headers) {
    if (header.starts_with("diff --git ")) ++file_sections;
  }
  // Unchanged lines can only be placed when there is one file and its whole old version.
  const bool gaps = old_text != nullptr && file_sections < 2;

  // At most a gap before each hunk and one after the last.
  const std::size_t most_blocks = 2 * text.hunks.size() + 1;
  auto blocks = std::make_shared<std::vector<view::DiffBlock>>();
  blocks->reserve(most_blocks);
  std::vector<std::optional<std::size_t>> sources;
  sources.reserve(most_blocks);
  std::uint64_t next_old = 1;
  std::uint64_t old_counter = 1;
  std::uint64_t new_counter = 1;
  const auto parsed = std::make_shared<const ParsedDiff>(
      ParsedDiff{std::move(text.headers), std::move(text.hunks), text.submodule, text.raw});
  for (std::size_t index = 0; index < parsed->hunks.size(); ++index) {
    const PatchHunk& hunk = parsed->hunks[index];
    // An empty range names the line before it.
    std::uint64_t first_old = hunk.old_start + (hunk.old_count == 0 ? 1 : 0);
    std::uint64_t first_new = hunk.new_start + (hunk.new_count == 0 ? 1 : 0);
    if (gaps && first_old > next_old) {
      auto added = add_gap(*blocks, sources, old_text, old_lines, next_old, first_old - 1,
                           static_cast<__int128>(first_new) - static_cast<__int128>(first_old));
      if (!added) return added.error();
    }
    view::DiffHunk block;
    block.lines.reserve(hunk.lines.size());
    old_counter = first_old;
    new_counter = first_new;
    for (const PatchLine& patch_line : hunk.lines) {
      view::DiffLine& line = block.lines.emplace_back();
      // A slice of git's output, as the parsed line is: no line's bytes are held twice.
      line.text = shown_line(text.raw, without_trailing_crs(patch_line.text));
      line.kind = static_cast<view::DiffLineKind>(patch_line.kind);
      if (patch_line.kind != PatchLineKind::Added) line.old_number = old_counter;
      if (patch_line.kind != PatchLineKind::Removed) line.new_number = new_counter;
      if (patch_line.kind != PatchLineKind::Added) ++old_counter;
      if (patch_line.kind != PatchLineKind::Removed) ++new_counter;
    }
    view::emphasize_paired_lines(block.lines);
    std::string header = fmt::format("@@ -{},{} +{},{} @@ {}", hunk.old_start, hunk.old_count, hunk.new_start,
                                     hunk.new_count, hunk.heading);
    header.resize(ulvo_base::trim_unicode_whitespace_end(header).size());
    block.header = view::SharedText(std::move(header));
    blocks->emplace_back(std::move(block));
    sources.push_back(index);
    next_old = old_counter;
  }
  if (gaps && next_old <= old_lines.size()) {
    auto added = add_gap(*blocks, sources, old_text, old_lines, next_old, old_lines.size(),
                         static_cast<__int128>(new_counter) - static_cast<__int128>(old_counter));
    if (!added) return added.error();
  }
  TextDisplay display;
  display.rows = ulvo_components::git::rows::prepare_layouts(blocks);
  display.blocks = std::move(blocks);
  display.sources = std::move(sources);
  display.parsed = parsed;
  display.raw = std::move(text.raw);
  return DiffDisplay(std::move(display));
}

std::optional<PictureSide> picture_side(std::optional<std::string> bytes, PictureFormat format) {
  if (!bytes) return std::nullopt;
  return PictureSide{std::make_shared<const std::string>(std::move(*bytes)), format};
}

// One line of a picked-lines patch: its marker and the diff line it came from.
struct MarkedLine {
  char marker;
  const PatchLine* line;
};

bool old_side(char marker) { return marker == ' ' || marker == '-'; }
bool new_side(char marker) { return marker == ' ' || marker == '+'; }

constexpr std::string_view kNoNewline = "\\ No newline at end of file\n";

// The new side's name of a "+++ " header as git wrote it ("b/x" or "\"b/x\""), and the same
// name on the old side.
std::pair<std::string, std::string> both_sides_of(std::string_view new_side) {
  while (new_side.ends_with('\t')) new_side.remove_suffix(1);
  std::string old_side(new_side);
  const std::size_t prefix = old_side.starts_with('"') ? 1 : 0;
  if (old_side.size() > prefix + 1 && old_side.compare(prefix, 2, "b/") == 0) old_side[prefix] = 'a';
  return {std::move(old_side), std::string(new_side)};
}

// The headers of a patch applied in reverse to unstage lines. A staged rename's headers would
// move the file back to its old name: both sides name the new path instead, so the rename stays.
std::vector<std::string> unstage_headers(const std::vector<std::string>& headers) {
  const auto renames = [](std::string_view h) {
    return h.starts_with("rename from ") || h.starts_with("rename to ") || h.starts_with("copy from ") ||
           h.starts_with("copy to ") || h.starts_with("similarity index ") || h.starts_with("dissimilarity index ");
  };
  const auto new_header = std::find_if(headers.begin(), headers.end(), [](auto& h) { return h.starts_with("+++ "); });
  if (new_header == headers.end() || std::none_of(headers.begin(), headers.end(), renames)) return headers;
  const auto [old_side, new_side] = both_sides_of(std::string_view(*new_header).substr(4));
  std::vector<std::string> rewritten;
  for (const auto& header : headers) {
    if (renames(header)) continue;
    if (header.starts_with("diff --git ")) {
      rewritten.push_back("diff --git " + old_side + " " + new_side);
    } else if (header.starts_with("--- ")) {
      rewritten.push_back("--- " + old_side);
    } else {
      rewritten.push_back(header);
    }
  }
  return rewritten;
}

// The parse of `parse_file_diff`, told which sides are known to be submodules beyond what the
// headers say: a submodule whose work tree is dirty at the recorded commit has no index line.
Result<FileDiff> parse_sides(const git::GitProgram& program, const std::filesystem::path& folder,
                             std::string output, const std::string& path, const std::optional<std::string>& before,
                             const NewSide& after, GitlinkSides known) {
  // Output that is not UTF-8 is not parsed at all: the file counts as binary, never as a picture.
  if (!ulvo_base::is_valid_utf8(output)) return binary_of(program, folder, path, before, after);
  // Shared before the parse, which slices its lines out of it.
  auto raw = std::make_shared<const std::string>(std::move(output));
  auto parsed = parse_output(*raw);
  if (!parsed) return parsed.error();
  if (parsed->binary) {
    if (auto format = picture_format(path)) {
      auto old_bytes = read_before(program, folder, before);
      if (!old_bytes) return old_bytes.error();
      auto new_bytes = read_after(program, folder, path, after);
      if (!new_bytes) return new_bytes.error();
      return FileDiff(PictureDiff{std::move(*old_bytes), std::move(*new_bytes), *format});
    }
    return binary_of(program, folder, path, before, after);
  }

  const GitlinkSides gitlinks = gitlink_sides(parsed->headers) | known;
  // Git may call a file text that is not UTF-8 (it looks only for NUL bytes); such a file cannot
  // be shown line by line. The after-version is only judged, so it is read and let go before the
  // before-version, which is kept: a large file's two versions are never held at once beside
  // git's output.
  bool new_text = true;
  std::optional<std::uint64_t> new_size;
  {
    auto new_bytes = gitlinks.new_side && !std::holds_alternative<AbsentSide>(after)
                         ? Result<std::optional<std::string>>(gitlink_text(parsed->hunks, PatchLineKind::Added))
                         : read_after(program, folder, path, after);
    if (!new_bytes) return new_bytes.error();
    if (*new_bytes) {
      new_text = ulvo_base::is_valid_utf8(**new_bytes);
      new_size = object_size(**new_bytes);
    }
  }
  auto old_bytes = gitlinks.old_side && before
                       ? Result<std::optional<std::string>>(gitlink_text(parsed->hunks, PatchLineKind::Removed))
                       : read_before(program, folder, before);
  if (!old_bytes) return old_bytes.error();
  const bool old_text = !*old_bytes || ulvo_base::is_valid_utf8(**old_bytes);
  if (!old_text || !new_text) {
    BinaryDiff binary;
    if (*old_bytes) binary.old_size = object_size(**old_bytes);
    binary.new_size = new_size;
    return FileDiff(binary);
  }
  TextDiff text;
  text.headers = std::move(parsed->headers);
  text.hunks = std::move(parsed->hunks);
  text.raw = std::move(raw);
  text.old_text = std::move(*old_bytes);
  text.submodule = gitlinks.old_side || gitlinks.new_side;
  return FileDiff(std::move(text));
}

}  // namespace

Result<ParsedDiff> parse_diff(std::shared_ptr<const std::string> output) {
  auto parsed = parse_output(*output);
  if (!parsed) return parsed.error();
  return ParsedDiff{std::move(parsed->headers), std::move(parsed->hunks), false, std::move(output)};
}

ulvo_base::Error unread_diff_line(std::string_view line) {
  return Error(ErrorKind::InvalidData, fmt::format("an unread diff line {}", ulvo_base::quoted_excerpt(line)));
}

std::optional<std::string> path_extension(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view name = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
  std::size_t dot = name.rfind('.');
  // A name that is only a dot and letters (".png") has no extension, as the usual path reading has it.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string extension(name.substr(dot + 1));
  if (!ulvo_base::is_valid_utf8(extension)) return std::nullopt;
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

std::vector<std::string> diff_args(WhitespaceMode mode) {
  // --submodule=short: a user's diff.submodule=log would print a submodule's commit list
  // in place of the diff of its commit id.
  std::vector<std::string> args = {"-c",          "diff.suppressBlankEmpty=false", "diff",
                                   "--no-color",  "--no-ext-diff",                 "--no-textconv",
                                   "--src-prefix=a/", "--dst-prefix=b/",           "--submodule=short",
                                   "-U3"};
  if (mode == WhitespaceMode::IgnoreSpaceChange) args.emplace_back("--ignore-space-change");
  if (mode == WhitespaceMode::IgnoreAllSpace) args.emplace_back("--ignore-all-space");
  return args;
}

std::vector<std::string> change_diff_args(const status::StatusEntry& entry, ChangeKind kind,
                                          WhitespaceMode mode) {
  std::vector<std::string> args = diff_args(mode);
  switch (kind) {
    case ChangeKind::Staged:
      args.insert(args.end(), {"--cached", "-M", "--", entry.path});
      if (entry.old_path) args.push_back(*entry.old_path);
      break;
    case ChangeKind::Untracked:
      args.insert(args.end(), {"--no-index", "--", "/dev/null", entry.path});
      break;
    default:
      args.insert(args.end(), {"--", entry.path});
      break;
  }
  return args;
}

Result<FileDiff> load_change_diff(const git::GitProgram& program, const std::filesystem::path& folder,
                                  const status::StatusEntry& entry, ChangeKind kind, WhitespaceMode mode,
                                  bool has_commit) {
  if (std::holds_alternative<status::Conflicted>(entry.kind)) {
    auto file = conflict::read_conflict(program, folder, entry.path);
    if (!file) return file.error();
    return FileDiff(ConflictDiff{std::move(*file)});
  }
  if (entry.path.ends_with('/')) return FileDiff(FolderDiff{});

  std::vector<std::string> args = change_diff_args(entry, kind, mode);
  // A --no-index diff exits 1 whenever its sides differ, which against /dev/null is always.
  auto output = kind == ChangeKind::Untracked ? git::run_git_or_1(program, folder, args)
                                                    : git::run_git(program, folder, args);
  if (!output) return output.error();

  const status::Changed* changed = changed_of(entry);
  std::optional<std::string> before;
  NewSide after = WorkTreeSide{};
  if (kind == ChangeKind::Staged) {
    bool added = changed != nullptr && changed->index == 'A';
    if (has_commit && !added) before = "HEAD:" + entry.old_path.value_or(entry.path);
    if (changed != nullptr && changed->index == 'D') {
      after = AbsentSide{};
    } else {
      after = ObjectSide{index_name(entry.path)};
    }
  } else {
    if (kind == ChangeKind::Unstaged) before = index_name(entry.path);
    if (changed != nullptr && changed->worktree == 'D') after = AbsentSide{};
  }
  const GitlinkSides submodule{entry.submodule, entry.submodule};
  return parse_sides(program, folder, std::move(*output), entry.path, before, after, submodule);
}

Result<FileDiff> parse_file_diff(const git::GitProgram& program, const std::filesystem::path& folder,
                                 std::string output, const std::string& path,
                                 const std::optional<std::string>& before, const NewSide& after) {
  return parse_sides(program, folder, std::move(output), path, before, after, {});
}

Result<std::pair<std::uint64_t, std::uint64_t>> parse_hunk_range(std::string_view part, char sign,
                                                                 std::string_view line) {
  if (part.empty() || part[0] != sign) return unread_diff_line(line);
  part.remove_prefix(1);
  std::size_t comma = part.find(',');
  std::string_view start_text = part.substr(0, comma);
  std::string_view count_text = comma == std::string_view::npos ? std::string_view("1") : part.substr(comma + 1);
  auto start = read_u64(start_text);
  auto count = read_u64(count_text);
  if (!std::holds_alternative<std::uint64_t>(start) || !std::holds_alternative<std::uint64_t>(count)) {
    return unread_diff_line(line);
  }
  return std::pair(std::get<std::uint64_t>(start), std::get<std::uint64_t>(count));
}

Result<std::uint64_t> blob_size(const git::GitProgram& program, const std::filesystem::path& folder,
                                const std::string& name) {
  auto out = git::run_git(program, folder, {"cat-file", "-s", name});
  if (!out) return out.error();
  std::string text = ulvo_base::utf8_lossy(*out);
  auto size = read_u64(ulvo_base::trim_unicode_whitespace(text));
  if (const auto* fault = std::get_if<NumberFault>(&size)) return Error(ErrorKind::Other, std::string(describe(*fault)));
  return std::get<std::uint64_t>(size);
}

view::SharedText shown_line(const std::shared_ptr<const std::string>& owner, std::string_view line) {
  if (line.size() <= kShownLineBytes) return view::SharedText(owner, line);
  return view::SharedText(ulvo_base::readable(line, kShownLineBytes));
}

Result<DiffDisplay> diff_display(FileDiff diff) {
  if (auto* text = std::get_if<TextDiff>(&diff)) return text_display(std::move(*text));
  if (auto* picture = std::get_if<PictureDiff>(&diff)) {
    return DiffDisplay(PictureDisplay{picture_side(std::move(picture->old_bytes), picture->format),
                                      picture_side(std::move(picture->new_bytes), picture->format)});
  }
  if (auto* conflict = std::get_if<ConflictDiff>(&diff)) return DiffDisplay(std::move(*conflict));
  if (auto* binary = std::get_if<BinaryDiff>(&diff)) return DiffDisplay(*binary);
  return DiffDisplay(FolderDiff{});
}

std::vector<std::string> mainline_args(std::size_t parents) {
  if (parents >= 2) return {"-m", "1"};
  return {};
}

namespace {

std::optional<std::string> patch_of(const std::vector<std::string>& headers_read, const std::vector<PatchHunk>& hunks,
                                    const PickedLines& picked, bool reverse) {
  constexpr __int128 kMax = std::numeric_limits<std::uint64_t>::max();
  __int128 shift = 0;  // how far the index has moved so far: new-side lines minus old-side lines written
  std::string hunks_text;
  for (std::size_t h = 0; h < hunks.size(); ++h) {
    const PatchHunk& hunk = hunks[h];
    std::vector<MarkedLine> marked;
    bool any_change = false;
    for (std::size_t i = 0; i < hunk.lines.size(); ++i) {
      const PatchLine& line = hunk.lines[i];
      bool chosen = picked.contains({h, i});
      switch (line.kind) {
        case PatchLineKind::Context: marked.push_back({' ', &line}); break;
        case PatchLineKind::Added:
          if (chosen) {
            marked.push_back({'+', &line});
            any_change = true;
          } else if (reverse) {
            // Unstaging leaves an unpicked staged addition in the index: it is context there.
            marked.push_back({' ', &line});
          }
          break;
        case PatchLineKind::Removed:
          if (chosen) {
            marked.push_back({'-', &line});
            any_change = true;
          } else if (!reverse) {
            // Staging leaves an unpicked removal in the index: it is context there.
            marked.push_back({' ', &line});
          }
          break;
      }
    }
    if (!any_change) continue;

    std::string body;
    std::uint64_t olds = 0;
    std::uint64_t news = 0;
    for (std::size_t k = 0; k < marked.size(); ++k) {
      const auto& [marker, line] = marked[k];
      // A line without a line feed keeps that only on a side where nothing follows it.
      bool old_follows = true;
      bool new_follows = true;
      if (!line->newline) {
        old_follows = false;
        new_follows = false;
        for (std::size_t later = k + 1; later < marked.size(); ++later) {
          old_follows = old_follows || old_side(marked[later].marker);
          new_follows = new_follows || new_side(marked[later].marker);
        }
      }
      auto write = [&](char sign, bool follows) {
        body += sign;
        body += line->text;
        body += '\n';
        if (!follows) body += kNoNewline;
      };
      if (marker == '-') {
        write('-', old_follows);
        ++olds;
      } else if (marker == '+') {
        write('+', new_follows);
        ++news;
      } else if (old_follows == new_follows) {
        write(' ', old_follows);
        ++olds;
        ++news;
      } else {
        // Last on one side only: that side keeps it without a line feed, the other gains one.
        write('-', old_follows);
        write('+', new_follows);
        ++olds;
        ++news;
      }
    }

    __int128 base_old;
    __int128 base_new;
    if (!reverse) {
      base_old = static_cast<__int128>(hunk.old_start) - (hunk.old_count != 0 ? 1 : 0);
      base_new = base_old + shift;
    } else {
      base_new = static_cast<__int128>(hunk.new_start) - (hunk.new_count != 0 ? 1 : 0);
      base_old = base_new - shift;
    }
    if (base_old < 0 || base_old > kMax || base_new < 0 || base_new > kMax) return std::nullopt;
    auto old_start = static_cast<std::uint64_t>(base_old) + (olds != 0 ? 1 : 0);
    auto new_start = static_cast<std::uint64_t>(base_new) + (news != 0 ? 1 : 0);
    hunks_text += fmt::format("@@ -{},{} +{},{} @@\n", old_start, olds, new_start, news);
    hunks_text += body;
    shift += static_cast<__int128>(news) - static_cast<__int128>(olds);
  }
  if (hunks_text.empty()) return std::nullopt;
  const auto headers = reverse ? unstage_headers(headers_read) : headers_read;
  std::string patch;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    if (i > 0) patch += '\n';
    patch += headers[i];
  }
  patch += '\n';
  patch += hunks_text;
  return patch;
}

}  // namespace

std::optional<std::string> build_patch(const FileDiff& diff, const PickedLines& picked, bool reverse) {
  const auto* text = std::get_if<TextDiff>(&diff);
  if (text == nullptr) return std::nullopt;
  return patch_of(text->headers, text->hunks, picked, reverse);
}

std::optional<std::string> build_patch(const ParsedDiff& diff, const PickedLines& picked, bool reverse) {
  return patch_of(diff.headers, diff.hunks, picked, reverse);
}

}  // namespace ulvo_tree::diff
