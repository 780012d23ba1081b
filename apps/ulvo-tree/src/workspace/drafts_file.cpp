/*
 * Turns the draft store into bytes and back: one JSON index, with a file of its own for each merge
 * result too large to sit in it. On reading, the helpers throw and the nearest catch turns the
 * failure into a line in `dropped`, so a bad entry costs itself and not its neighbours. On
 * writing, drafts_bytes first builds everything in memory, then DraftsFile::write compares that
 * with `held`, the bytes of the last complete write, and saves what differs. Results go to disk
 * before the index that names them, and stale ones are removed after it.
 */
#include "apps/ulvo-tree/src/workspace/drafts_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "apps/ulvo-tree/src/git/diff.h"
#include "apps/ulvo-tree/src/workspace/tree_log.h"
#include "libs/ulvo-base/files.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-files/save.h"

namespace ulvo_tree::drafts {

namespace fs = std::filesystem;
using ulvo_base::Error;
using ulvo_base::ErrorKind;
using Json = nlohmann::json;

namespace {

// Typed texts and small merge results; a larger file was not written by this program.
constexpr std::size_t kDraftsFileLimit = 64 << 20;
// A merge result and its file above this size go to a file of their own.
constexpr std::size_t kInlineMergeLimit = 256 << 10;
// A kept result's file: its header line, then the working file and the result as they are.
constexpr std::size_t kResultHeaderLimit = 64 << 10;
// Less the header's share this is twice the work-tree limit, and drafts_bytes measures the file
// and its result together against that, not each alone.
constexpr std::size_t kResultFileLimit = 2 * diff::kWorkTreeFileLimit + kResultHeaderLimit;
constexpr std::string_view kResultSuffix = ".merge";
// What an invalid byte in drafts.json is read as: the entry holding it is left out.
constexpr std::string_view kReplaced = "\xEF\xBF\xBD";

std::string text_at(const Json& object, const char* key) {
  // find gives end() on a value that is no object too, so a wrong container fails with the same
  // message as a missing key.
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) throw std::invalid_argument(fmt::format("\"{}\" is not a text", key));
  return found->get<std::string>();
}

// Optional texts: absent in a file written before they were kept.
std::string text_or_empty(const Json& object, const char* key) {
  // Absence alone is forgiven: a key that is there but holds no string still throws.
  return object.contains(key) ? text_at(object, key) : std::string();
}

std::vector<std::uint8_t> choices_of(const Json& value) {
  const auto choices = value.find("choices");
  if (choices == value.end() || !choices->is_array()) throw std::invalid_argument("\"choices\" is not a list");
  std::vector<std::uint8_t> out;
  for (const auto& choice : *choices) {
    // The type test comes first: -1 parses as a signed number and 1.5 as a float, so both are
    // refused before the value is compared.
    if (!choice.is_number_unsigned() || choice.get<unsigned>() > conflict::kUndecided)
      throw std::invalid_argument("a choice is not 0 to 3");
    out.push_back(static_cast<std::uint8_t>(choice.get<unsigned>()));
  }
  return out;
}

// A name `result_file_name` draws: nothing in drafts.json can name a file elsewhere.
bool is_result_file_name(const std::string& name) {
  // The length is tested first so that `begin() + 16` stays in range. The cast below keeps bytes
  // above 127 from reaching isxdigit as negative values, which is undefined.
  if (name.size() != 16 + kResultSuffix.size() || !name.ends_with(kResultSuffix)) return false;
  return std::all_of(name.begin(), name.begin() + 16, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string result_file_name(const std::string& work_tree, const std::string& path) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a: a stable name for the same result
  // The zero byte keeps the two parts apart: without it "/a" with "bc" and "/ab" with "c" would
  // both hash "/abc".
  for (const char c : work_tree + '\0' + path) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return fmt::format("{:016x}{}", hash, kResultSuffix);
}

std::string result_file_bytes(const std::string& work_tree, const std::string& path, const StoredMerge& merge) {
  const Json header{{"work_tree", work_tree}, {"path", path}, {"file", merge.file.size()}, {"result", merge.result.size()}};
  // dump() escapes a newline inside a path, so the first raw newline ends the header. The texts
  // follow unescaped and without a separator, since the header gives their byte counts. dump()
  // throws on invalid UTF-8, which drafts_bytes has ruled out for both paths before it calls.
  return header.dump() + '\n' + merge.file + merge.result;
}

StoredMerge read_result_file(const fs::path& folder, const std::string& name, const std::string& work_tree,
                             const std::string& path) {
  if (!is_result_file_name(name)) throw std::invalid_argument(fmt::format("\"{}\" is not a kept result's name", name));
  auto bytes = ulvo_base::read_file(folder / name, kResultFileLimit);
  if (!bytes) throw std::invalid_argument(bytes.error().chain());
  const std::size_t line_end = bytes->find('\n');
  if (line_end == std::string::npos || line_end > kResultHeaderLimit)
    throw std::invalid_argument(fmt::format("{} has no header line", name));
  const Json header = Json::parse(std::string_view(*bytes).substr(0, line_end));
  // The name is just a hash, so the full paths in the header decide whether the content belongs to
  // this entry. A header field of the wrong type throws from value() and ends in the same catch.
  if (!header.is_object() || header.value("work_tree", "") != work_tree || header.value("path", "") != path)
    throw std::invalid_argument(fmt::format("{} holds another file's result", name));
  const auto file_size = header.value("file", std::size_t{0});
  const auto result_size = header.value("result", std::size_t{0});
  // With the newline at offset 80, a file of 5 bytes and a result of 7, the whole must be 93
  // bytes: 93 - 80 - 1 = 12. A file cut short is refused here, before the sizes are used to split
  // it.
  if (bytes->size() - line_end - 1 != file_size + result_size)
    throw std::invalid_argument(fmt::format("{} is not as long as its header says", name));
  return StoredMerge{bytes->substr(line_end + 1, file_size), bytes->substr(line_end + 1 + file_size), {}};
}

StoredMerge merge_of(const Json& value, const fs::path& folder, const std::string& work_tree, const std::string& path) {
  if (!value.is_object()) throw std::invalid_argument("a merge result is not an object");
  // A "kept" key names a result file, otherwise both texts sit inline. Either way the choices stay
  // in the index, so they are filled in afterwards.
  StoredMerge merge = value.contains("kept") ? read_result_file(folder, text_at(value, "kept"), work_tree, path)
                                             : StoredMerge{text_at(value, "file"), text_at(value, "result"), {}};
  merge.choices = choices_of(value);
  return merge;
}

// The draft of one repository; a merge result that does not read is left out, and said in `dropped`.
RepoDraft draft_from(const Json& value, const fs::path& folder, const std::string& work_tree, bool damaged,
                     std::vector<std::string>& dropped) {
  if (!value.is_object()) throw std::invalid_argument("a draft is not an object");
  RepoDraft draft{text_at(value, "subject"), text_at(value, "body"), {}};
  draft.git_dir = text_or_empty(value, "git_dir");
  draft.identity = text_or_empty(value, "identity");
  const auto merges = value.find("merges");
  // Unlike the optional texts, a missing "merges" is an error: drafts_bytes writes the object even
  // when it is empty.
  if (merges == value.end() || !merges->is_object()) throw std::invalid_argument("\"merges\" is not an object");
  for (const auto& [path, merge] : merges->items()) {
    // Caught for each result, so the typed texts and the other results survive a bad one. What is
    // thrown outside this block reaches read_drafts and costs the whole draft.
    try {
      // The replacement character counts as damage only when the file had invalid bytes; in a
      // valid file the user may have typed it.
      if (damaged && merge.dump().find(kReplaced) != std::string::npos) throw std::invalid_argument("it is not UTF-8");
      draft.merges.emplace(path, merge_of(merge, folder, work_tree, path));
    } catch (const std::exception& failure) {
      dropped.push_back(fmt::format("the result of {} in {}: {}", path, work_tree, failure.what()));
    }
  }
  // Written only while an operation's message was edited.
  if (const auto operation = value.find("operation"); operation != value.end()) {
    if (!operation->is_object()) throw std::invalid_argument("\"operation\" is not an object");
    draft.operation = StoredOperationMessage{text_at(*operation, "prepared"), text_at(*operation, "subject"),
                                             text_at(*operation, "body")};
  }
  return draft;
}

bool writable(const std::string& text) { return ulvo_base::is_valid_utf8(text); }

// A draft's texts without its merge results, which are read one by one.
std::string outside_merges(const Json& draft) {
  Json rest = draft;
  if (rest.is_object()) rest.erase("merges");
  return rest.dump();
}

}  // namespace

fs::path results_folder(const fs::path& file) { return file.parent_path() / "drafts"; }

ulvo_base::Result<DraftsRead> read_drafts(const fs::path& file) {
  auto text = ulvo_base::read_file(file, kDraftsFileLimit);
  if (!text) {
    // Only a missing file reads as an empty store; other failures are returned, so that unreadable
    // drafts are not taken for no drafts.
    if (text.error().kind() == ErrorKind::NotFound) return DraftsRead{};
    return text.error();
  }
  // An invalid byte costs the entry that holds it, not the file: it is read as a replacement
  // character, and an entry that holds one is left out (the program writes UTF-8 alone).
  const bool damaged = !ulvo_base::is_valid_utf8(*text);
  if (damaged) *text = ulvo_base::utf8_lossy(*text);
  Json value;
  try {
    value = Json::parse(*text);
  } catch (const std::exception& failure) {
    return Error(ErrorKind::InvalidData, fmt::format("{}: {}", file.string(), failure.what()));
  }
  if (!value.is_object()) return Error(ErrorKind::InvalidData, fmt::format("{}: not a JSON object", file.string()));
  DraftsRead read;
  for (const auto& [work_tree, draft] : value.items()) {
    try {
      // The merge results are left out of this test because draft_from checks them singly. In an
      // undamaged file the && also spares the copy outside_merges makes.
      const bool replaced = damaged && (work_tree.find(kReplaced) != std::string::npos ||
                                        outside_merges(draft).find(kReplaced) != std::string::npos);
      if (replaced) throw std::invalid_argument("it is not UTF-8");
      read.store.emplace(work_tree, draft_from(draft, results_folder(file), work_tree, damaged, read.dropped));
    } catch (const std::exception& failure) {
      read.dropped.push_back(fmt::format("the draft of {}: {}", ulvo_base::utf8_lossy(work_tree), failure.what()));
    }
  }
  return read;
}

ulvo_base::Result<DraftsBytes> drafts_bytes(const DraftStore& store) {
  DraftsBytes bytes;
  Json object = Json::object();
  for (const auto& [work_tree, draft] : store) {
    // The dump() of the index throws on invalid UTF-8, so a bad text leaves out its own draft here
    // instead of failing all of them.
    if (!writable(work_tree) || !writable(draft.subject) || !writable(draft.body) || !writable(draft.git_dir)) {
      ulvo_base::log::warn(tree::kLogTarget, "tree: the draft of {} is not kept: it is not UTF-8", work_tree);
      continue;
    }
    Json merges = Json::object();
    for (const auto& [path, merge] : draft.merges) {
      if (!writable(path) || !writable(merge.file) || !writable(merge.result)) continue;  // results are text
      // The limit is on the sum: 200000 and 60000 bytes stay inline under 262144, while 200000 and
      // 70000 go to a result file.
      if (merge.file.size() + merge.result.size() <= kInlineMergeLimit) {
        merges[path] = Json{{"file", merge.file}, {"result", merge.result}, {"choices", merge.choices}};
        continue;
      }
      if (merge.file.size() + merge.result.size() > kResultFileLimit - kResultHeaderLimit) {
        // Fails the whole call instead of skipping the result, so the caller hears of it before
        // the unsaved work is gone.
        return Error(ErrorKind::InvalidInput, fmt::format("the merge result of {} is over the {} byte limit of a kept result",
                                                          path, kResultFileLimit - kResultHeaderLimit));
      }
      const std::string name = result_file_name(work_tree, path);
      bytes.results.emplace(name, result_file_bytes(work_tree, path, merge));
      merges[path] = Json{{"kept", name}, {"choices", merge.choices}};
    }
    Json kept{{"subject", draft.subject}, {"body", draft.body}, {"merges", std::move(merges)}};
    if (!draft.git_dir.empty()) kept["git_dir"] = draft.git_dir;
    if (!draft.identity.empty()) kept["identity"] = draft.identity;
    // An operation text that is not UTF-8 costs just the operation; the draft itself is still
    // kept.
    if (const auto& operation = draft.operation;
        operation && writable(operation->prepared) && writable(operation->subject) && writable(operation->body)) {
      kept["operation"] = Json{{"prepared", operation->prepared}, {"subject", operation->subject}, {"body", operation->body}};
    }
    object[work_tree] = std::move(kept);
  }
  bytes.index = object.dump();
  // Measured after JSON escaping and without the result files, against the same limit read_drafts
  // reads with, so an index too large to read back is not written.
  if (bytes.index.size() > kDraftsFileLimit) {
    return Error(ErrorKind::InvalidInput,
                 fmt::format("the drafts are {} bytes, over the {} byte limit of drafts.json", bytes.index.size(), kDraftsFileLimit));
  }
  return bytes;
}

std::string repo_identity(const fs::path& git_dir) {
  // An inode number can be used again after a deletion, so the birth time is added where the file
  // system reports one: inode 42 born at 1000 s and 5 ns gives "42-1000.000000005". A failed call
  // gives an empty text.
  struct statx seen {};
  if (::statx(AT_FDCWD, git_dir.c_str(), 0, STATX_INO | STATX_BTIME, &seen) != 0) return {};
  if (!(seen.stx_mask & STATX_BTIME)) return fmt::format("{}", seen.stx_ino);
  return fmt::format("{}-{}.{:09}", seen.stx_ino, seen.stx_btime.tv_sec, seen.stx_btime.tv_nsec);
}

std::vector<std::string> drop_gone(DraftStore& store) {
  std::vector<std::string> gone;
  std::erase_if(store, [&](const auto& entry) {
    const RepoDraft& draft = entry.second;
    // A draft without an identity cannot be judged and stays. For a git directory that can't be
    // read, repo_identity is empty and so differs from the stored one, and the draft goes.
    if (draft.identity.empty() || repo_identity(draft.git_dir) == draft.identity) return false;
    gone.push_back(entry.first);
    return true;
  });
  return gone;
}

ulvo_base::Result<fs::path> move_aside(const fs::path& file) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // The first try has no suffix, the later ones add "-1" to "-99", for files moved aside within
  // the same second.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string suffix = attempt == 0 ? std::string() : fmt::format("-{}", attempt);
    const fs::path aside = file.parent_path() / fmt::format("drafts.unreadable-{}{}.json", stamp, suffix);
    // A link, not a rename: a name taken already is never replaced.
    if (::link(file.c_str(), aside.c_str()) == 0) {
      // Between link and unlink the file has both names, so a failure here loses no content,
      // though it is still reported.
      if (::unlink(file.c_str()) != 0) return Error::from_errno(errno, fmt::format("cannot move {} aside", file.string()));
      return aside;
    }
    if (errno != EEXIST) return Error::from_errno(errno, fmt::format("cannot move {} aside", file.string()));
  }
  return Error(ErrorKind::AlreadyExists, fmt::format("cannot move {} aside: every name is taken", file.string()));
}

DraftsFile::DraftsFile(fs::path file, DraftsBytes held) {
  // `held` must match what is on disk: write skips whatever equals it, so a wrong value would
  // leave a file out of date.
  shared_->file = std::move(file);
  shared_->held = std::move(held);
}

DraftsFile DraftsFile::refusing(fs::path file, std::string reason) {
  // With nothing held, the first write after the refusal lifts saves even an empty store, whose
  // index is "{}" and not an empty text.
  DraftsFile refused(std::move(file), {});
  refused.shared_->refusal = std::move(reason);
  return refused;
}

ulvo_base::Status DraftsFile::write(Shared& shared, const ulvo_base::Result<DraftsBytes>& bytes) {
  if (shared.refusal) {
    // Only while what could not be moved aside stands there.
    struct stat standing {};
    // lstat counts a dangling link as standing too. Only ENOENT shows that the name is free; after
    // any other error the refusal stays. Once lifted it does not come back.
    if (::lstat(shared.file.c_str(), &standing) == 0 || errno != ENOENT) return Error(ErrorKind::AlreadyExists, *shared.refusal);
    shared.refusal.reset();
  }
  // A store that could not be turned into bytes ends here, before any folder or file is touched.
  if (!bytes) return bytes.error();
  if (*bytes == shared.held) return {};
  const fs::path folder = results_folder(shared.file);
  // The results folder is made only when there is a result to put in it; the empty path stands for
  // no need and is passed over.
  for (const fs::path& needed : {shared.file.parent_path(), bytes->results.empty() ? fs::path() : folder}) {
    std::error_code failed;
    if (!needed.empty()) fs::create_directories(needed, failed);
    if (failed) return Error::from_errno(failed.value(), fmt::format("cannot create {}", needed.string()));
  }
  // The results first: drafts.json never names a file that is not there yet.
  for (const auto& [name, content] : bytes->results) {
    const auto held = shared.held.results.find(name);
    // Results can be large, so one whose bytes are unchanged since the last write is not saved
    // again.
    if (held != shared.held.results.end() && held->second == content) continue;
    if (auto saved = ulvo_files::save::save_private(folder / name, content); !saved) return saved.error();
  }
  if (bytes->index != shared.held.index) {
    if (auto saved = ulvo_files::save::save_private(shared.file, bytes->index); !saved) return saved.error();
  }
  // Results no draft names any more, of this run or an earlier one.
  std::error_code unlisted;
  // Runs after the index is saved, because until then the old index may still name these files. A
  // missing folder sets the error code and gives an empty loop.
  for (const auto& entry : fs::directory_iterator(folder, unlisted)) {
    const std::string name = entry.path().filename().string();
    // Files whose names do not have the form of a result's are left alone.
    if (is_result_file_name(name) && !bytes->results.contains(name)) {
      std::error_code ignored;
      // A file that cannot be removed does not fail the write, as the drafts are already saved; a
      // later write that gets this far tries again.
      fs::remove(entry.path(), ignored);
    }
  }
  // Set last: after an early return `held` still describes the write before, so trying the same
  // store again does not take it for saved.
  shared.held = *bytes;
  return {};
}

ulvo_base::Status DraftsFile::write_now(const DraftStore& store) { return write(*shared_, drafts_bytes(store)); }

}  // namespace ulvo_tree::drafts
