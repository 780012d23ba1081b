#pragma once
// The diagnostics report: a short header and the end of the app's log, optionally scrubbed so
// that it carries neither folder layouts ("<path>") nor the user's names ("<user>").

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-platform/apps.h"

namespace ulvo_platform::diagnostics {

// The most of the log that a report carries.
inline constexpr std::uint64_t kLogTailBytes = 4 * 1024 * 1024;

struct ReportFile {
  std::filesystem::path path;
  std::uint64_t max_bytes = 0;  // at most this many bytes from the end of the file
};

// The app's log with the size to include, or nothing when there is no log yet.
ulvo_base::Result<std::vector<ReportFile>> diagnostics_files(apps::App app);

// The header, then each file's end under a heading, starting at its first full line. With
// `names` (even an empty list) the text goes through `scrub_report`.
ulvo_base::Result<std::string> diagnostics_report(apps::App app, const std::vector<ReportFile>& files,
                                                  const std::optional<std::vector<std::string>>& names);

// Every line through `scrub_paths`, then every name (trimmed, longest first) replaced by "<user>"
// wherever it occurs.
std::string scrub_report(const std::vector<std::string>& names, std::string_view text);

// One line with each path-like token replaced by "<path>": outside quotes everything from the
// start of the path to the end of the line, inside quotes only the quoted part.
std::string scrub_paths(std::string_view line);

}  // namespace ulvo_platform::diagnostics
