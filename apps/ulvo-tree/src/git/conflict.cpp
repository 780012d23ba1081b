#include "apps/ulvo-tree/src/git/conflict.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/diff.h"
#include "components/src/git/differ.h"
#include "libs/ulvo-base/files.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_tree::conflict {
namespace {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;
using ulvo_components::git::merging::MergeChunkKind;
namespace merging = ulvo_components::git::merging;
namespace differ = ulvo_components::git::differ;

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

// A range of lines, [begin, end).
struct LineRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Where the lines `range` of a diff's old side went on its new side (`to_new`), or where those of
// its new side came from on its old side: equal lines map one to one, a changed stretch that
// holds any of them maps whole. An empty range, a point, maps to a point, or to the stretch
// removed or changed at it.
LineRange map_through(const std::vector<differ::DiffOp>& ops, LineRange range, bool to_new) {
  std::optional<LineRange> mapped;
  auto take = [&](std::size_t begin, std::size_t end) {
    mapped = mapped ? LineRange{std::min(mapped->begin, begin), std::max(mapped->end, end)} : LineRange{begin, end};
  };
  const bool point = range.begin == range.end;
  for (const auto& op : ops) {
    const std::size_t from_begin = to_new ? op.old_start : op.new_start, from_end = to_new ? op.old_end : op.new_end;
    const std::size_t to_begin = to_new ? op.new_start : op.old_start, to_end = to_new ? op.new_end : op.old_end;
    const bool overlaps = from_begin < range.end && range.begin < from_end;
    if (op.tag == differ::OpTag::Equal) {
      if (overlaps || (point && from_begin <= range.begin && range.begin <= from_end)) {
        const std::size_t begin = std::clamp(range.begin, from_begin, from_end);
        const std::size_t end = std::clamp(range.end, from_begin, from_end);
        take(to_begin + (begin - from_begin), to_begin + (end - from_begin));
      }
    } else if (overlaps || (point && (from_begin == from_end ? from_begin == range.begin
                                                              : from_begin < range.begin && range.begin < from_end))) {
      take(to_begin, to_end);
    }
  }
  return mapped.value_or(LineRange{0, 0});
}

// The base lines of each conflict block that git wrote without a base section, found by aligning
// the block with the stages: its ours lines are lines of the ours stage, whose base lines the
// diff of base and ours gives, and the same for theirs; the block's base spans both. This holds
// for any style and any zealousness git merged with, and for blocks left after others were
// resolved by hand. A block whose sides only added lines gets no base line.
std::vector<std::optional<std::vector<std::string>>> aligned_bases(
    std::string_view working, const std::vector<merging::ConflictRegion>& regions,
    const std::array<std::optional<std::string>, 3>& stages) {
  const std::vector<std::string_view> lines = differ::split_lines(working);
  const std::string_view base = stages[0] ? std::string_view(*stages[0]) : std::string_view();
  std::vector<std::optional<LineRange>> spans(regions.size());
  for (const bool ours : {true, false}) {
    // The working text with every block replaced by this side's lines, where each block's lines
    // stand in it.
    std::string side_text;
    std::vector<LineRange> blocks;
    std::size_t line = 0, at = 0;
    auto append = [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) side_text += lines[i];
      at += to - from;
    };
    for (const auto& region : regions) {
      append(line, region.start);
      const std::size_t begin = at;
      if (ours) {
        append(region.start + 1, region.base.value_or(region.separator));
      } else {
        append(region.separator + 1, region.end);
      }
      blocks.push_back({begin, at});
      line = region.end + 1;
    }
    append(line, lines.size());
    const std::string_view stage = *stages[ours ? 1 : 2];
    const differ::LineDiff in_stage = differ::diff_lines(side_text, stage);
    const differ::LineDiff from_base = differ::diff_lines(base, stage);
    for (std::size_t i = 0; i < regions.size(); ++i) {
      const LineRange in_base = map_through(from_base.ops, map_through(in_stage.ops, blocks[i], true), false);
      spans[i] = spans[i] ? LineRange{std::min(spans[i]->begin, in_base.begin), std::max(spans[i]->end, in_base.end)}
                          : in_base;
    }
  }
  const std::vector<std::string_view> base_lines = differ::split_lines(base);
  std::vector<std::optional<std::vector<std::string>>> bases;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    if (regions[i].has_base()) {
      bases.emplace_back();
      continue;
    }
    const std::size_t end = std::min(spans[i]->end, base_lines.size());
    bases.emplace_back(std::vector<std::string>(base_lines.begin() + static_cast<std::ptrdiff_t>(std::min(spans[i]->begin, end)),
                                                base_lines.begin() + static_cast<std::ptrdiff_t>(end)));
  }
  return bases;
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

  const auto bases = aligned_bases(*working, regions, stages);
  std::size_t index = 0;
  for (auto& chunk : file.chunks) {
    // Without a base stage (both sides added the file) there is no base to show: not even the
    // lines the sides share stand in it.
    if (!stages[0]) {
      chunk.base.clear();
      continue;
    }
    if (chunk.kind != MergeChunkKind::Conflict) continue;
    if (bases[index]) chunk.base = *bases[index];
    ++index;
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
