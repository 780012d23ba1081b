#include "apps/ulvo-tree/src/git/status.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/fields.h"
#include "apps/ulvo-tree/src/git/together.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_tree::status {
namespace {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;
using ulvo_base::Status;

// The record as it stands, or as much of it as reads when it is a flood of lines; a path that is
// not UTF-8 shows with replacement characters.
Error unread_record(std::string_view record) {
  return Error(ErrorKind::InvalidData,
               fmt::format("an unread status record {}", ulvo_base::report_excerpt(ulvo_base::utf8_lossy(record))));
}

// An object id as git prints one: 40 or 64 lower-case hexadecimal digits. Anything else is
// output cut short or garbled.
bool is_object_id(std::string_view text) {
  if (text.size() != 40 && text.size() != 64) return false;
  return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Fields `first` to `last` of a record must be object ids.
Status object_ids(std::string_view record, std::size_t first, std::size_t last) {
  std::string_view rest = record;
  for (std::size_t n = 0; n <= last; ++n) {
    const std::size_t space = rest.find(' ');
    if (n >= first && !is_object_id(rest.substr(0, space))) return unread_record(record);
    if (space == std::string_view::npos) return unread_record(record);
    rest.remove_prefix(space + 1);
  }
  return {};
}

// Field n of a record cut at single spaces; the last field asked for keeps any further spaces,
// so a path with spaces stays whole.
Result<std::string_view> status_field(std::string_view record, std::size_t n) {
  std::string_view rest = record;
  for (std::size_t cut = 0; cut < n; ++cut) {
    std::size_t space = rest.find(' ');
    if (space == std::string_view::npos) return unread_record(record);
    rest.remove_prefix(space + 1);
  }
  if (n == 0) rest = rest.substr(0, rest.find(' '));
  return rest;
}

Result<std::string> status_letters(std::string_view record) {
  auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  if (record.size() < 4 || !ascii(record[2]) || !ascii(record[3])) return unread_record(record);
  return std::string(record.substr(2, 2));
}

Result<Changed> parse_status_xy(std::string_view record) {
  auto letters = status_letters(record);
  if (!letters) return letters.error();
  auto known = [](char c) { return std::string_view(".MTADRC").find(c) != std::string_view::npos; };
  if (!known((*letters)[0]) || !known((*letters)[1])) return unread_record(record);
  return Changed{(*letters)[0], (*letters)[1]};
}

// The third field of a changed record is "N..." for a file and "S" with three state letters for
// a submodule.
bool is_submodule(std::string_view record) {
  auto state = status_field(record, 2);
  return state && state->starts_with('S');
}

// One side of the ahead/behind header: the sign is required.
std::optional<std::uint32_t> parse_signed_count(std::string_view part, char sign) {
  if (!part.starts_with(sign)) return std::nullopt;
  auto count = fields::parse_unsigned(part.substr(1));
  if (!count || *count > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*count);
}

Result<void> read_header(std::string_view record, WorkStatus& status, bool& read_head) {
  auto body = status_field(record, 1);
  if (!body) return body.error();
  std::size_t space = body->find(' ');
  if (space == std::string_view::npos) return unread_record(*body);
  std::string_view key = body->substr(0, space);
  std::string_view value = body->substr(space + 1);
  if (key == "branch.oid") {
    if (value != "(initial)" && !is_object_id(value)) return unread_record(*body);
    status.oid = value == "(initial)" ? std::nullopt : std::optional<std::string>(value);
  } else if (key == "branch.head") {
    read_head = true;
    status.head = value == "(detached)" ? std::nullopt : std::optional<std::string>(value);
  } else if (key == "branch.upstream") {
    status.upstream = std::string(value);
  } else if (key == "branch.ab") {
    std::size_t cut = value.find(' ');
    if (cut == std::string_view::npos) return unread_record(*body);
    auto ahead = parse_signed_count(value.substr(0, cut), '+');
    auto behind = parse_signed_count(value.substr(cut + 1), '-');
    if (!ahead || !behind) return unread_record(*body);
    status.ahead_behind = std::pair(*ahead, *behind);
  }
  return {};
}

// The NUL-separated pieces of an output, in order.
class Pieces {
 public:
  explicit Pieces(std::string_view bytes) : rest_(bytes) {}
  // The next piece, empty ones included; none at the end.
  std::optional<std::string_view> next() {
    if (done_) return std::nullopt;
    std::size_t nul = rest_.find('\0');
    std::string_view piece = rest_.substr(0, nul);
    if (nul == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(nul + 1);
    }
    return piece;
  }
  std::optional<std::string_view> next_non_empty() {
    for (auto piece = next(); piece; piece = next()) {
      if (!piece->empty()) return piece;
    }
    return std::nullopt;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

bool any_changed(const WorkStatus& status) {
  for (const auto& entry : status.entries) {
    if (std::holds_alternative<Changed>(entry.kind)) return true;
  }
  return false;
}

// The paths whose staged counts the changes list shows: changed in the index, or unmerged.
bool counts_in_index(const StatusEntry& entry) {
  const auto* changed = std::get_if<Changed>(&entry.kind);
  return (changed != nullptr && changed->index != '.') || std::holds_alternative<Conflicted>(entry.kind);
}

// The paths whose work-tree counts the changes list shows: changed in the work tree, or unmerged.
bool counts_in_work_tree(const StatusEntry& entry) {
  const auto* changed = std::get_if<Changed>(&entry.kind);
  return (changed != nullptr && changed->worktree != '.') || std::holds_alternative<Conflicted>(entry.kind);
}

// Keeps the work-tree counts of the paths the status listed: the diff ran beside the status, so
// a file changed between the two runs must not show counts without its entry.
std::map<std::string, LineCounts> listed_counts(const WorkStatus& status, std::map<std::string, LineCounts> counts) {
  std::map<std::string, LineCounts> kept;
  for (const auto& entry : status.entries) {
    if (!counts_in_work_tree(entry)) continue;
    if (auto found = counts.find(entry.path); found != counts.end()) kept.insert(counts.extract(found));
  }
  return kept;
}

// What one side's numstat looks at: the whole tree (none), or only these paths, sorted, and no
// run at all when there are none. A diff limited to a few paths skips looking at every other
// tracked file, which is most of what it costs on a big tree; past a dozen or so paths git's
// matching of every index entry against every path costs more than that look.
using DiffScope = std::optional<std::vector<std::string>>;
constexpr std::size_t kMostScopedPaths = 16;

// The paths of the entries whose counts one side shows, a rename's old path too so that git pairs
// the rename as the whole-tree diff does; the whole tree when there are too many.
DiffScope scope_of(const WorkStatus& status, bool (*counted)(const StatusEntry&)) {
  std::vector<std::string> paths;
  for (const auto& entry : status.entries) {
    if (!counted(entry)) continue;
    paths.push_back(entry.path);
    if (entry.old_path) paths.push_back(*entry.old_path);
    if (paths.size() > kMostScopedPaths) return std::nullopt;
  }
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

// Whether a diff run with the scope `ran` holds every count that one with `needed` holds.
bool covers(const DiffScope& ran, const DiffScope& needed) {
  if (!ran) return true;
  if (!needed) return false;
  return std::includes(ran->begin(), ran->end(), needed->begin(), needed->end());
}

bool runs_git(const DiffScope& scope) { return !scope || !scope->empty(); }

// Whether every entry with counts changed in place on one side only: a modification, staged and
// not edited since, or edited and not staged. HEAD then equals the index on the unstaged ones and
// the index equals the work tree on the staged ones, so one diff of HEAD against the work tree
// gives each path the counts of the side it changed on, and one run does for two.
bool one_sided(const WorkStatus& status) {
  bool any = false;
  for (const auto& entry : status.entries) {
    if (!counts_in_index(entry) && !counts_in_work_tree(entry)) continue;
    const auto* changed = std::get_if<Changed>(&entry.kind);
    if (changed == nullptr || entry.old_path) return false;
    const bool staged_only = changed->index == 'M' && changed->worktree == '.';
    const bool unstaged_only = changed->index == '.' && changed->worktree == 'M';
    if (!staged_only && !unstaged_only) return false;
    any = true;
  }
  return any;
}

struct Scopes {
  DiffScope staged;
  DiffScope work_tree;
  bool one_sided = false;  // both sides are asked by one run over both scopes
};

Scopes scopes_of(const WorkStatus& status) {
  Scopes scopes{scope_of(status, counts_in_index), scope_of(status, counts_in_work_tree)};
  // With one side empty, that side's own diff is already the one run, and cheaper than HEAD's.
  scopes.one_sided = scopes.staged && scopes.work_tree && !scopes.staged->empty() && !scopes.work_tree->empty() &&
                     one_sided(status);
  return scopes;
}

// Both sides' paths, for the one run; only asked of limited scopes.
DiffScope joined(const Scopes& scopes) {
  std::vector<std::string> paths;
  std::set_union(scopes.staged->begin(), scopes.staged->end(), scopes.work_tree->begin(), scopes.work_tree->end(),
                 std::back_inserter(paths));
  return paths;
}

// The counts of the one run, each path's to the side its entry changed on.
void split_counts(WorkStatus& status, std::map<std::string, LineCounts> counts) {
  for (const auto& entry : status.entries) {
    if (!std::holds_alternative<Changed>(entry.kind)) continue;
    auto found = counts.find(entry.path);
    if (found == counts.end()) continue;
    (counts_in_index(entry) ? status.staged_counts : status.unstaged_counts).insert(counts.extract(found));
  }
}

// The scopes the last read of each folder needed. The watcher repeats the read of a repository
// whose changes mostly stay the same, so the next read starts its diffs with those scopes beside
// the status, and runs a side again only when the status then lists paths its diff left out.
// A folder not read before runs no diff beside the status: its diffs come after it, over what it
// lists (none on a clean tree), so that the status, which the first rows wait for, has the
// machine to itself; on a big tree each whole-tree diff costs about as much as the status.
class ScopeMemory {
 public:
  Scopes recall(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    auto found = scopes_.find(folder.native());
    return found == scopes_.end() ? Scopes{DiffScope(std::in_place), DiffScope(std::in_place)} : found->second;
  }
  void keep(const std::filesystem::path& folder, Scopes scopes) {
    std::lock_guard lock(mutex_);
    // A bound on folders read over a long session; forgetting only costs a whole-tree read.
    if (scopes_.size() >= kMostFolders && !scopes_.contains(folder.native())) scopes_.clear();
    scopes_.insert_or_assign(folder.native(), std::move(scopes));
  }

 private:
  static constexpr std::size_t kMostFolders = 64;
  std::mutex mutex_;
  std::map<std::string, Scopes> scopes_;
};

ScopeMemory& scope_memory() {
  static ScopeMemory memory;
  return memory;
}

// The numstat of one side over `scope`; no run and no counts for an empty one. Paths are
// pathspecs read literally (every run sets GIT_LITERAL_PATHSPECS), relative to the top of the
// work tree that `folder` is, as the status prints them.
Result<std::map<std::string, LineCounts>> numstat_of(const git::GitProgram& program,
                                                     const std::filesystem::path& folder,
                                                     std::vector<std::string> args, const DiffScope& scope) {
  if (!runs_git(scope)) return std::map<std::string, LineCounts>();
  if (scope) {
    // Looking at a few files ahead on threads sized for the whole index costs more than it saves.
    args.insert(args.begin(), {"-c", "core.preloadIndex=false"});
    args.push_back("--");
    args.insert(args.end(), scope->begin(), scope->end());
  }
  auto out = git::run_git(program, folder, args);
  if (!out) return out.error();
  return parse_numstat(*out);
}

const std::vector<std::string> kStagedNumstat{"diff", "--cached", "--numstat", "-z"};
const std::vector<std::string> kWorkTreeNumstat{"diff", "--numstat", "-z"};
const std::vector<std::string> kHeadNumstat{"diff", "HEAD", "--numstat", "-z"};

}  // namespace

Result<WorkStatus> parse_status(std::string_view bytes) {
  // Paths are any bytes git allows and are kept as they are, so that every later git run names
  // the same file; only the records' own fields must read. Every record ends with a NUL: output
  // without its last one, or without the branch header that --branch always prints, was cut short.
  if (!bytes.empty() && bytes.back() != '\0') return unread_record(bytes.substr(bytes.rfind('\0') + 1));
  WorkStatus status;
  bool read_head = false;
  Pieces pieces(bytes);
  while (auto record = pieces.next_non_empty()) {
    StatusEntry entry;
    switch ((*record)[0]) {
      case '#': {
        auto read = read_header(*record, status, read_head);
        if (!read) return read.error();
        continue;
      }
      case '1': {
        auto letters = parse_status_xy(*record);
        if (!letters) return letters.error();
        if (auto ids = object_ids(*record, 6, 7); !ids) return ids.error();
        auto path = status_field(*record, 8);
        if (!path) return path.error();
        entry = {std::string(*path), std::nullopt, *letters, is_submodule(*record)};
        break;
      }
      case '2': {
        auto letters = parse_status_xy(*record);
        if (!letters) return letters.error();
        if (auto ids = object_ids(*record, 6, 7); !ids) return ids.error();
        auto old_path = pieces.next_non_empty();
        if (!old_path) return unread_record(*record);
        auto path = status_field(*record, 9);
        if (!path) return path.error();
        entry = {std::string(*path), std::string(*old_path), *letters, is_submodule(*record)};
        break;
      }
      case 'u': {
        auto letters = status_letters(*record);
        if (!letters) return letters.error();
        if (auto ids = object_ids(*record, 7, 9); !ids) return ids.error();
        auto path = status_field(*record, 10);
        if (!path) return path.error();
        entry = {std::string(*path), std::nullopt, Conflicted{std::move(*letters)}};
        break;
      }
      case '?':
      case '!': {
        auto path = status_field(*record, 1);
        if (!path) return path.error();
        entry.path = std::string(*path);
        if ((*record)[0] == '?')
          entry.kind = Untracked{};
        else
          entry.kind = Ignored{};
        break;
      }
      default:
        return unread_record(*record);
    }
    status.entries.push_back(std::move(entry));
  }
  if (!read_head) return unread_record("without its branch header");
  return status;
}

Result<std::map<std::string, LineCounts>> parse_numstat(std::string_view bytes) {
  // Every entry ends with a NUL; output without its last one was cut short.
  if (!bytes.empty() && bytes.back() != '\0') return unread_record(bytes.substr(bytes.rfind('\0') + 1));
  std::map<std::string, LineCounts> counts;
  Pieces pieces(bytes);
  for (auto piece = pieces.next(); piece && !piece->empty(); piece = pieces.next()) {
    std::size_t first_tab = piece->find('\t');
    std::size_t second_tab = first_tab == std::string_view::npos ? first_tab : piece->find('\t', first_tab + 1);
    if (second_tab == std::string_view::npos) return unread_record(*piece);
    std::string_view added = piece->substr(0, first_tab);
    std::string_view removed = piece->substr(first_tab + 1, second_tab - first_tab - 1);
    std::string_view path = piece->substr(second_tab + 1);
    if (path.empty()) {
      // A rename: the old path, then the new one.
      auto old_path = pieces.next();
      auto new_path = old_path ? pieces.next() : std::nullopt;
      if (!new_path || new_path->empty()) return unread_record(*piece);
      path = *new_path;
    }
    LineCounts line_counts;
    if (added != "-" || removed != "-") {
      auto plus = fields::parse_unsigned(added);
      auto minus = fields::parse_unsigned(removed);
      if (!plus || !minus) return unread_record(*piece);
      line_counts = std::pair(*plus, *minus);
    }
    counts.insert_or_assign(std::string(path), line_counts);
  }
  return counts;
}

Result<WorkStatus> read_status(const git::GitProgram& program, const std::filesystem::path& folder) {
  // The status and the diffs read the index and none writes it, so they run at once and the read
  // costs about its slowest run. Each diff is limited to the paths the last read of this folder
  // needed (none at all on a clean tree, and none before the first status of a folder), so that
  // on a big tree it does not look at every tracked file a second time beside the status; git
  // pairs renames among the changed files alone, so counts over the listed paths are those of the
  // whole-tree diffs.
  const Scopes guessed = scope_memory().recall(folder);
  Result<std::string> listed = std::string();
  Result<std::map<std::string, LineCounts>> staged = std::map<std::string, LineCounts>();
  Result<std::map<std::string, LineCounts>> unstaged = std::map<std::string, LineCounts>();
  Result<std::map<std::string, LineCounts>> both = std::map<std::string, LineCounts>();
  std::vector<std::function<void()>> runs{[&] {
    listed = git::run_git(program, folder,
                          {"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=normal", "--ignored"});
  }};
  if (guessed.one_sided) {
    runs.emplace_back([&] { both = numstat_of(program, folder, kHeadNumstat, joined(guessed)); });
  } else {
    if (runs_git(guessed.staged)) {
      runs.emplace_back([&] { staged = numstat_of(program, folder, kStagedNumstat, guessed.staged); });
    }
    if (runs_git(guessed.work_tree)) {
      runs.emplace_back([&] { unstaged = numstat_of(program, folder, kWorkTreeNumstat, guessed.work_tree); });
    }
  }
  git::run_together(runs);
  if (!listed) return listed.error();
  auto status = parse_status(*listed);
  if (!status) return status;
  const Scopes needed = scopes_of(*status);
  scope_memory().keep(folder, needed);
  // Counts only matter for tracked changes; a tree with nothing but untracked files keeps both
  // maps empty, whatever its diffs said.
  if (!any_changed(*status)) return status;
  // Runs that left out a path the status lists, or asked both sides at once of changes that are
  // no longer one-sided, are made again over exactly what it lists.
  bool from_both = guessed.one_sided && needed.one_sided && covers(joined(guessed), joined(needed));
  std::vector<std::function<void()>> again;
  if (!from_both) {
    const bool staged_short = guessed.one_sided || !covers(guessed.staged, needed.staged);
    const bool unstaged_short = guessed.one_sided || !covers(guessed.work_tree, needed.work_tree);
    if (staged_short && unstaged_short && needed.one_sided) {
      from_both = true;
      again.emplace_back([&] { both = numstat_of(program, folder, kHeadNumstat, joined(needed)); });
    } else {
      if (staged_short) {
        again.emplace_back([&] { staged = numstat_of(program, folder, kStagedNumstat, needed.staged); });
      }
      if (unstaged_short) {
        again.emplace_back([&] { unstaged = numstat_of(program, folder, kWorkTreeNumstat, needed.work_tree); });
      }
    }
  }
  git::run_together(again);
  if (from_both) {
    if (!both) return both.error();
    split_counts(*status, std::move(*both));
    return status;
  }
  if (!staged) return staged.error();
  if (!unstaged) return unstaged.error();
  status->staged_counts = std::move(*staged);
  status->unstaged_counts = listed_counts(*status, std::move(*unstaged));
  return status;
}

}  // namespace ulvo_tree::status
