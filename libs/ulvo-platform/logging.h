#pragma once
// The app's log file, `ulvo.log` in its app folder: trimmed at start, then every record of the
// process log facade appended as one line "[time LEVEL target] message".

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-platform/apps.h"

namespace ulvo_platform::logging {

// Creates the app folder, trims and opens `ulvo.log`, installs the process logger (filter from
// `ULVO_LOG`, default "info") and the logging panic hook, and writes "{app} 0.1.8 started".
// Errors: "cannot create {}", "cannot trim {}", "cannot open {}" (with the cause), "a logger is
// already set", or the folder error.
ulvo_base::Status start_logging(apps::App app);

// The log file once `start_logging` succeeded.
std::optional<std::filesystem::path> log_path();

// A level filter in the usual directive form: a level ("info", "off"), or comma-separated
// `target=level` pairs; the longest matching module-path prefix decides, a bare level is the
// default for the rest.
class LogFilter {
 public:
  static LogFilter parse(std::string_view directives);
  ulvo_base::log::Level level_for(std::string_view target) const;
  bool enabled(ulvo_base::log::Level level, std::string_view target) const;

 private:
  ulvo_base::log::Level fallback_ = ulvo_base::log::Level::Off;
  std::vector<std::pair<std::string, ulvo_base::log::Level>> targets_;
};

// One record as its log-file line, line feed included; the message's later lines are indented by
// four spaces.
std::string format_line(std::time_t when, const ulvo_base::log::Record& record);

// Above 8 MiB the file keeps only the lines that begin in its last 4 MiB. A missing file is fine.
ulvo_base::Status trim_log_file(const std::filesystem::path& path);

}  // namespace ulvo_platform::logging
