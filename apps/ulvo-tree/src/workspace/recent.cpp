/*
 * Keeps the recent repositories on disk and gives that blocking file work an ordered place off the
 * UI thread. Remembering and forgetting both read the whole file, edit the list in memory and
 * write it back, and a failed read returns before any write. Nothing here locks the file between
 * the read and the write, so two changes must not overlap; running them through the lane keeps
 * them apart.
 */
#include "apps/ulvo-tree/src/workspace/recent.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <system_error>

#include "libs/ulvo-base/files.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-files/save.h"

namespace ulvo_tree::recent {

namespace fs = std::filesystem;
using ulvo_base::Error;
using ulvo_base::ErrorKind;

namespace {

// Empty and "." parts are left out, so "/a/./b/" and "/a/b" both give "/", "a", "b". The disk is
// not asked: ".." stays a part and symbolic links are not followed.
std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> out;
  for (const auto& part : path)
    if (!part.empty() && part != ".") out.push_back(part);
  return out;
}

void drop_equal(RecentList& list, const fs::path& repository) {
  std::erase_if(list, [&](const fs::path& entry) { return same_path(entry, repository); });
}

// Twenty paths of at most a few KiB each; a larger file was not written by this program.
constexpr std::size_t kRecentFileLimit = 1 << 20;

ulvo_base::Status save_list(const fs::path& file, const RecentList& list) {
  auto bytes = recent_json(list);
  if (!bytes) return bytes.error();
  auto saved = ulvo_files::save::save_atomic(file, *bytes, 0);
  if (!saved) return saved.error();
  return {};
}

}  // namespace

bool same_path(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

ulvo_base::Result<RecentList> read_recent(const fs::path& file) {
  auto text = ulvo_base::read_file(file, kRecentFileLimit);
  if (!text) {
    // Only a missing file counts as an empty list. Were other errors treated so, the next remember
    // would replace a file it could not read with a single entry.
    if (text.error().kind() == ErrorKind::NotFound) return RecentList{};
    return text.error();
  }
  auto unreadable = [&](std::string_view why) {
    return Error(ErrorKind::InvalidData, fmt::format("{}: {}", file.string(), why));
  };
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::parse_error& failure) {
    return unreadable(failure.what());
  }
  if (!value.is_array()) return unreadable("not a JSON array of strings");
  RecentList list;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_string()) return unreadable(fmt::format("entry {} is not a string", i));
    fs::path entry = value[i].get<std::string>();
    bool seen = false;
    for (const auto& kept : list) seen = seen || same_path(kept, entry);
    if (!seen) list.push_back(std::move(entry));
  }
  return list;
}

ulvo_base::Result<std::string> recent_json(const RecentList& list) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& entry : list) {
    // dump() throws on invalid UTF-8, so such a path becomes an error here, which save_list
    // returns before it touches the file.
    if (!ulvo_base::is_valid_utf8(entry.native()))
      return Error(ErrorKind::InvalidData, "path contains invalid UTF-8 characters");
    array.push_back(entry.native());
  }
  return array.dump();
}

ulvo_base::Result<RecentList> remember_recent(const fs::path& file, const fs::path& repository) {
  auto list = read_recent(file);
  if (!list) return list.error();
  drop_equal(*list, repository);
  list->insert(list->begin(), repository);
  // The cut follows the insertion: 20 entries and a new one make 21 and the last goes, while a
  // listed one was dropped first and the list stays at 20.
  if (list->size() > kMostRecent) list->resize(kMostRecent);
  if (file.has_parent_path()) {
    std::error_code failed;
    fs::create_directories(file.parent_path(), failed);
    if (failed) return Error::from_errno(failed.value(), fmt::format("cannot create {}", file.parent_path().string()));
  }
  if (auto saved = save_list(file, *list); !saved) return saved.error();
  return list;
}

ulvo_base::Status forget_recent(const fs::path& file, const fs::path& repository) {
  auto list = read_recent(file);
  if (!list) return list.error();
  drop_equal(*list, repository);
  return save_list(file, *list);
}

namespace {

// Runs the waiting work until none is left; `next` ends the pumping when it finds none.
ulvo_gui::Task<void> pump_lane(std::function<bool(RecentLane::Work&)> next, ulvo_gui::AsyncApp cx) {
  RecentLane::Work work;
  while (next(work)) {
    RecentLane::Step step = co_await cx.background().spawn(work);
    if (step) cx.app().update([&](ulvo_gui::App& app) { step(app); });
  }
}

}  // namespace

void RecentLane::run(ulvo_gui::App& app, Work work) {
  state_->waiting.push_back(std::move(work));
  if (state_->pumping) return;
  state_->pumping = true;
  // The pump shares the state, so the queue outlives the lane object while work is waiting.
  auto state = state_;
  auto next = [state](Work& out) {
    if (state->waiting.empty()) {
      // Lowered in the same call that finds the queue empty, so the next run starts a new pump;
      // left up, its work would wait for ever.
      state->pumping = false;
      return false;
    }
    out = std::move(state->waiting.front());
    state->waiting.pop_front();
    return true;
  };
  app.spawn([next](ulvo_gui::AsyncApp cx) { return pump_lane(next, cx); }).detach();
}

}  // namespace ulvo_tree::recent
