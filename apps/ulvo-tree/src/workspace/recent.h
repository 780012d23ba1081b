#pragma once
// The recent repositories in recent.json: a compact JSON array of folder paths, newest first, at
// most 20, no two equal. Every change reads the file again and writes it back whole through an
// atomic save; a file that does not read as such an array is reported and never rewritten.
//
// The calls block. The workspace runs them on its `RecentLane`, one after another in the order
// they were asked for, so that two opens in a row leave the later one first.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/app.h"

namespace ulvo_tree::recent {

inline constexpr std::size_t kMostRecent = 20;

using RecentList = std::vector<std::filesystem::path>;

// Paths compared component by component: "/a" and "/a/" are one folder.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// A missing file is an empty list; the first of equal entries is kept.
ulvo_base::Result<RecentList> read_recent(const std::filesystem::path& file);
// Puts `repository` first and answers the list as written.
ulvo_base::Result<RecentList> remember_recent(const std::filesystem::path& file, const std::filesystem::path& repository);
// Takes every entry equal to `repository` out; the file is written even when none was listed.
ulvo_base::Status forget_recent(const std::filesystem::path& file, const std::filesystem::path& repository);

// The list as recent.json holds it: "[]" when empty, no spaces, no final newline.
ulvo_base::Result<std::string> recent_json(const RecentList& list);

// One background lane: each piece of work runs off the UI thread after the one before it has
// ended, and the UI-thread step it answers runs before the next piece starts.
class RecentLane {
 public:
  using Step = std::function<void(ulvo_gui::App&)>;
  using Work = std::function<Step()>;

  void run(ulvo_gui::App& app, Work work);

 private:
  struct State {
    std::deque<Work> waiting;
    bool pumping = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace ulvo_tree::recent
