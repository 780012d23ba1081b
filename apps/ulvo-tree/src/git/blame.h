#pragma once
// The blame of one file: its text as blamed, one commit index per line and the distinct
// commits with their author, time and summary. Blocking; run it off the UI thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "apps/ulvo-tree/src/git/git.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::blame {

struct BlameCommit {
  std::string oid;  // all zeros for lines not committed yet
  std::string author;
  std::string summary;
  std::int64_t time = 0;  // author time, seconds since the Unix epoch

  bool operator==(const BlameCommit&) const = default;
};

struct Blame {
  std::string text;                      // every line, each followed by one line feed
  std::vector<std::size_t> line_commits;  // per line, its index in `commits`
  std::vector<BlameCommit> commits;       // in the order git first names them
};

// The blame of a path relative to the work tree.
ulvo_base::Result<Blame> read_blame(const git::GitProgram& program, const std::filesystem::path& folder,
                                    const std::string& path);

// The porcelain output of a blame read into a Blame.
ulvo_base::Result<Blame> parse_blame(std::string_view output);

// The error for a line that did not read: "an unread blame line {}" with the line quoted.
ulvo_base::Error unread_blame_line(std::string_view line);

}  // namespace ulvo_tree::blame
