#pragma once
// The log that a test's git wrapper writes, one line of arguments per run, read piece by piece:
// each look returns the runs added since the last one.
//
//   GitRunLog log{dir / "git.log"};
//   auto fetches = log.runs_where([](std::string_view run) { return run.starts_with("fetch"); });

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "tests/support/git_repo.h"

namespace ulvo_tree::tree {

class GitRunLog {
 public:
  explicit GitRunLog(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }

  // The whole lines written since the last look that `keep` holds for.
  template <class Keep>
  std::vector<std::string> runs_where(Keep keep) {
    std::vector<std::string> out;
    std::error_code missing;
    if (!std::filesystem::exists(path_, missing)) return out;
    const std::string text = ulvo_test::read_file(path_);
    std::string line;
    for (char c : text.substr(read_)) {
      if (c != '\n') {
        line += c;
        continue;
      }
      if (keep(std::string_view(line))) out.push_back(line);
      line.clear();
    }
    read_ = text.size();
    return out;
  }

  // Skips what has been written so far.
  void forget() {
    std::error_code missing;
    read_ = std::filesystem::exists(path_, missing) ? ulvo_test::read_file(path_).size() : 0;
  }

 private:
  std::filesystem::path path_;
  std::size_t read_ = 0;
};

}  // namespace ulvo_tree::tree
