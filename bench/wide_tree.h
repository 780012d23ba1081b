#pragma once
// The 20,000-file work tree that the status and refresh benchmarks read: 200 folders of 100
// small files each, folder names with a space as real trees have.

#include <fmt/format.h>

#include "tests/support/git_repo.h"

namespace ulvo_bench {

inline constexpr int kWideTreeFolders = 200;
inline constexpr int kWideTreeFilesPerFolder = 100;

inline void write_wide_tree(ulvo_test::TestRepo& repo) {
  for (int d = 0; d < kWideTreeFolders; ++d) {
    for (int f = 0; f < kWideTreeFilesPerFolder; ++f) {
      repo.write(fmt::format("src/dir {}/file-{}.txt", d, f), fmt::format("line one of {} {}\nline two\n", d, f));
    }
  }
}

}  // namespace ulvo_bench
