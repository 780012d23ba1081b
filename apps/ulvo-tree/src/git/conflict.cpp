#include "apps/ulvo-tree/src/git/conflict.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <charconv>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/diff.h"
#include "apps/ulvo-tree/src/git/repo.h"
#include "libs/ulvo-base/files.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_tree::conflict {
namespace {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;
using ulvo_components::git::merging::MergeChunkKind;
namespace merging = ulvo_components::git::merging;

constexpr std::size_t kDefaultMarkerSize = 7;
// Git's own test for binary content looks at this many bytes.
constexpr std::size_t kTextSniffBytes = 8000;

std::vector<std::string_view> nul_pieces(std::string_view bytes) {
  std::vector<std::string_view> pieces;
  while (!bytes.empty()) {
    std::size_t nul = bytes.find('\0');
    std::string_view piece = bytes.substr(0, nul);
    if (!piece.empty()) pieces.push_back(piece);
    if (nul == std::string_view::npos) break;
    bytes.remove_prefix(nul + 1);
  }
  return pieces;
}

Result<std::string> utf8_output(Result<std::string> out) {
  if (!out) return out;
  return repo::decode_utf8(*out);
}

Result<UnmergedStage> parse_stage(std::string_view record) {
  auto unread = [&] { return Error(ErrorKind::InvalidData, fmt::format("an unread stage {}", ulvo_base::utf8_lossy(record))); };
  std::size_t tab = record.find('\t');
  if (tab == std::string_view::npos) return unread();
  std::string_view fields = record.substr(0, tab);
  std::size_t first = fields.find(' ');
  std::size_t second = first == std::string_view::npos ? first : fields.find(' ', first + 1);
  if (second == std::string_view::npos || fields.find(' ', second + 1) != std::string_view::npos) return unread();
  std::string_view stage_text = fields.substr(second + 1);
  int stage = 0;
  auto [end, fault] = std::from_chars(stage_text.data(), stage_text.data() + stage_text.size(), stage);
  if (stage_text.empty() || fault != std::errc() || end != stage_text.data() + stage_text.size() || stage < 1 ||
      stage > 3) {
    return unread();
  }
  return UnmergedStage{std::string(fields.substr(0, first)), stage,
                       std::string(fields.substr(first + 1, second - first - 1))};
}

bool is_text(std::string_view bytes) {
  return bytes.substr(0, kTextSniffBytes).find('\0') == std::string_view::npos && ulvo_base::is_valid_utf8(bytes);
}

// A signed decimal with an optional sign; sizes below 1, other text and overflow fall back to 7.
std::size_t marker_size_of(std::string_view value) {
  if (value.starts_with('+')) value.remove_prefix(1);
  std::int32_t size = 0;
  auto [end, fault] = std::from_chars(value.data(), value.data() + value.size(), size);
  if (value.empty() || fault != std::errc() || end != value.data() + value.size() || size < 1) {
    return kDefaultMarkerSize;
  }
  return static_cast<std::size_t>(size);
}

Result<std::size_t> read_marker_size(const git::GitProgram& program, const std::filesystem::path& work_tree,
                                     const std::string& path) {
  // The path comes back as its bytes, which need not be UTF-8; only the value is read.
  auto out = git::run_git(program, work_tree, {"check-attr", "-z", "conflict-marker-size", "--", path});
  if (!out) return out.error();
  // "{path}\0conflict-marker-size\0{value}\0"
  std::vector<std::string_view> fields;
  std::string_view rest = *out;
  for (int i = 0; i < 3; ++i) {
    std::size_t nul = rest.find('\0');
    fields.push_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  if (fields.size() < 3) return kDefaultMarkerSize;
  return marker_size_of(fields[2]);
}

std::vector<std::vector<std::string>> conflict_bases(const std::vector<MergeChunk>& chunks) {
  std::vector<std::vector<std::string>> bases;
  for (const auto& chunk : chunks) {
    if (chunk.kind == MergeChunkKind::Conflict) bases.push_back(chunk.base);
  }
  return bases;
}

// The stages merged again with zdiff3, so that conflicts the working file shows without a base
// section can show one.
Result<std::vector<std::vector<std::string>>> merged_bases(const git::GitProgram& program,
                                                           const std::filesystem::path& work_tree,
                                                           const std::array<std::optional<std::string>, 3>& stages,
                                                           std::size_t marker_size) {
  auto folder = ulvo_base::TempFolder::create("ulvo-merge-");
  if (!folder) return folder.error();
  const std::array<const char*, 3> names = {"base", "ours", "theirs"};
  std::array<std::string, 3> files;
  for (std::size_t i = 0; i < 3; ++i) {
    std::filesystem::path file = folder->path() / names[i];
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return Error::from_errno(errno, ulvo_base::utf8_lossy(file.native()));
    const std::string& text = stages[i] ? *stages[i] : std::string();
    bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    int fault = errno;
    if (std::fclose(out) != 0 && written) {
      written = false;
      fault = errno;
    }
    if (!written) return Error::from_errno(fault, ulvo_base::utf8_lossy(file.native()));
    files[i] = ulvo_base::utf8_lossy(file.native());
  }
  auto merged = utf8_output(git::run_git_counting(
      program, work_tree,
      {"merge-file", "-p", "--zdiff3", fmt::format("--marker-size={}", marker_size), files[1], files[0], files[2]}));
  if (!merged) return merged.error();
  return conflict_bases(merging::parse_merge_chunks(*merged, marker_size));
}

}  // namespace

Result<std::vector<UnmergedStage>> parse_stages(std::string_view output) {
  // Every record ends with a NUL; output without its last one was cut short. The paths are
  // the file's bytes, which need not be UTF-8.
  if (!output.empty() && output.back() != '\0') {
    return Error(ErrorKind::InvalidData,
                 fmt::format("an unread stage {}", ulvo_base::utf8_lossy(ulvo_base::excerpt(output.substr(output.rfind('\0') + 1)))));
  }
  std::vector<UnmergedStage> stages;
  for (std::string_view record : nul_pieces(output)) {
    auto stage = parse_stage(record);
    if (!stage) return stage.error();
    stages.push_back(std::move(*stage));
  }
  return stages;
}

Result<ConflictFile> read_conflict(const git::GitProgram& program, const std::filesystem::path& work_tree,
                                   const std::string& path) {
  auto listed = git::run_git(program, work_tree, {"ls-files", "-u", "-z", "--", path});
  if (!listed) return listed.error();
  auto records = parse_stages(*listed);
  if (!records) return records.error();

  Unmergeable exists;
  std::array<std::optional<std::string>, 3> stages;  // base, ours, theirs
  bool all_text = true;
  for (const auto& stage : *records) {
    std::size_t slot = static_cast<std::size_t>(stage.stage - 1);
    (slot == 0 ? exists.base : slot == 1 ? exists.ours : exists.theirs) = true;
    // A link or a submodule has no text to merge; its object is not read.
    if (stage.mode == "120000" || stage.mode == "160000") {
      all_text = false;
      continue;
    }
    auto blob = git::run_git(program, work_tree, {"cat-file", "blob", stage.object_id});
    if (!blob) return blob.error();
    if (is_text(*blob)) {
      stages[slot] = std::move(*blob);
    } else {
      all_text = false;
    }
  }

  struct stat info;
  std::filesystem::path working_path = work_tree / path;
  if (::lstat(working_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return ConflictFile(exists);
  auto working = ulvo_base::read_file(working_path, diff::kWorkTreeFileLimit);
  if (!working) return working.error();
  if (!ulvo_base::is_valid_utf8(*working)) return ConflictFile(exists);
  if (!all_text || !exists.ours || !exists.theirs) return ConflictFile(exists);

  auto marker_size = read_marker_size(program, work_tree, path);
  if (!marker_size) return marker_size.error();

  Mergeable file;
  file.marker_size = *marker_size;
  file.chunks = merging::parse_merge_chunks(*working, file.marker_size);
  auto regions = merging::find_conflicts(*working, file.marker_size);

  auto bases = merged_bases(program, work_tree, stages, file.marker_size);
  if (!bases) return bases.error();
  // Bases are lent only when the merge found the same conflicts as the file still holds; once the
  // user has resolved some, positions no longer line up.
  if (bases->size() == regions.size()) {
    std::size_t index = 0;
    for (auto& chunk : file.chunks) {
      if (chunk.kind != MergeChunkKind::Conflict) continue;
      if (index >= regions.size()) break;
      if (!regions[index].has_base()) chunk.base = (*bases)[index];
      ++index;
    }
  }

  file.working_text = std::move(*working);
  file.base = std::move(stages[0]);
  file.ours = std::move(stages[1]);
  file.theirs = std::move(stages[2]);
  return ConflictFile(std::move(file));
}

std::optional<MergeState> conflict_display(const ConflictFile& file) {
  const auto* mergeable = std::get_if<Mergeable>(&file);
  if (mergeable == nullptr) return std::nullopt;
  std::size_t conflicts = 0;
  for (const auto& chunk : mergeable->chunks) {
    if (chunk.kind == MergeChunkKind::Conflict) ++conflicts;
  }
  return MergeState{std::vector<std::uint8_t>(conflicts, kUndecided), mergeable->working_text, file,
                    std::make_shared<const std::vector<MergeChunk>>(mergeable->chunks)};
}

}  // namespace ulvo_tree::conflict
