/*
 * Keeps the process's log file: start_logging prepares it, hands a FileLogger to the log facade
 * and stores the path that log_path later returns. A record then passes through LogFilter, is
 * turned into text by format_line and is appended under the logger's mutex. The steps of
 * start_logging depend on their order: the folder must exist before the file, trimming comes
 * before the appending descriptor is opened, and the path and the panic hook are set only once the
 * facade has taken the logger. The path has a mutex of its own, apart from the logger's.
 */
#include "libs/ulvo-platform/logging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <memory>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "libs/ulvo-base/fd.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-platform/env.h"

namespace ulvo_platform::logging {
namespace {

namespace fs = std::filesystem;
namespace log = ulvo_base::log;
using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Status;
using log::Level;

// The panic and start records carry this target, so a directive such as "ulvo_platform=warn"
// reaches them through the module prefix.
constexpr std::string_view kTarget = "ulvo_platform::logging";
constexpr std::uint64_t kTrimAbove = 8u << 20;
constexpr std::uint64_t kKeepLast = 4u << 20;

// Guards path_cell, which must be touched only while this is held. Both are function-local
// statics, built on first use whatever the initialization order of other objects.
std::mutex& path_mutex() {
  static std::mutex mutex;
  return mutex;
}
std::optional<fs::path>& path_cell() {
  static std::optional<fs::path> path;
  return path;
}

std::optional<Level> level_named(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "off") return Level::Off;
  if (lower == "error") return Level::Error;
  if (lower == "warn") return Level::Warn;
  if (lower == "info") return Level::Info;
  if (lower == "debug") return Level::Debug;
  if (lower == "trace") return Level::Trace;
  return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}


// Writes each record as one line with a single write under its lock, so that lines of different
// threads never interleave.
class FileLogger final : public log::Logger {
 public:
  // Takes ownership of fd: the destructor closes it, so the caller must not.
  FileLogger(int fd, LogFilter filter) : fd_(fd), filter_(std::move(filter)) {}
  ~FileLogger() override { ::close(fd_); }

  bool enabled(Level level, std::string_view target) const override { return filter_.enabled(level, target); }

  void write(const log::Record& record) override {
    // The line is built before the lock is taken, so threads wait for one another only during the
    // write itself.
    std::string line = format_line(std::time(nullptr), record);
    std::lock_guard lock(mutex_);
    (void)ulvo_base::write_all(fd_, line);
  }

 private:
  int fd_;
  LogFilter filter_;
  std::mutex mutex_;
};

// Chains to the hook that was there before: the panic is logged first, then the earlier hook runs
// if there was one.
void install_logging_panic_hook() {
  ulvo_base::PanicHook before = ulvo_base::take_panic_hook();
  ulvo_base::set_panic_hook([before](const ulvo_base::PanicInfo& info) {
    log::error(kTarget, "panic: {}", info.description());
    if (before) before(info);
  });
  ulvo_base::install_terminate_handler();
}

}  // namespace

LogFilter LogFilter::parse(std::string_view directives) {
  LogFilter filter;
  // Whether some directive took effect. "ui=loud" alone leaves it false and the filter ends at
  // Error; "ui=debug" alone sets it, so other targets stay at the default Off.
  bool any = false;
  while (!directives.empty()) {
    std::size_t comma = directives.find(',');
    std::string_view directive = trimmed(directives.substr(0, comma));
    directives = comma == std::string_view::npos ? std::string_view() : directives.substr(comma + 1);
    if (directive.empty()) continue;
    std::size_t equals = directive.find('=');
    if (equals == std::string_view::npos) {
      if (std::optional<Level> level = level_named(directive)) {
        filter.fallback_ = *level;
      } else {
        filter.targets_.emplace_back(directive, Level::Trace);  // a module alone: everything of it
      }
      any = true;
      continue;
    }
    std::optional<Level> level = level_named(trimmed(directive.substr(equals + 1)));
    std::string_view target = trimmed(directive.substr(0, equals));
    if (!level) continue;  // a directive with an unknown level is ignored
    // "=debug" has no target and acts like the bare level "debug".
    if (target.empty()) {
      filter.fallback_ = *level;
    } else {
      filter.targets_.emplace_back(target, *level);
    }
    any = true;
  }
  if (!any) filter.fallback_ = Level::Error;
  return filter;
}

Level LogFilter::level_for(std::string_view target) const {
  // With "ui=warn,ui::menu=debug", the target "ui::menu::item" matches both names and gets Debug
  // from the longer one; "uikit" matches neither, because a prefix counts only when "::" follows
  // it.
  Level level = fallback_;
  std::size_t longest = 0;
  for (const auto& [name, named_level] : targets_) {
    bool matches = target == name ||
                   (target.size() > name.size() + 1 && target.substr(0, name.size()) == name &&
                    target.substr(name.size(), 2) == "::");
    // The later of two equal directives wins, as in the usual directive lists.
    if (matches && name.size() >= longest) {
      longest = name.size();
      level = named_level;
    }
  }
  return level;
}

bool LogFilter::enabled(Level level, std::string_view target) const {
  // Relies on Level's numeric values growing with verbosity, Off lowest. A record that itself
  // carries Off is refused even under Trace.
  return level != Level::Off && static_cast<int>(level) <= static_cast<int>(level_for(target));
}

std::string format_line(std::time_t when, const log::Record& record) {
  std::tm utc{};
  ::gmtime_r(&when, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string line = fmt::format("[{} {:<5} {}] ", stamp, log::level_name(record.level), record.target);
  std::string_view message = record.message;
  for (std::size_t feed; (feed = message.find('\n')) != std::string_view::npos;) {
    line.append(message.substr(0, feed));
    line.append("\n    ");
    message.remove_prefix(feed + 1);
  }
  line.append(message);
  line.push_back('\n');
  return line;
}

// Only the last kKeepLast bytes are read: the file may be any size.
Status trim_log_file(const fs::path& path) {
  auto cannot_trim = [&](const Error& cause) { return cause.wrap(fmt::format("cannot trim {}", path.string())); };
  auto opened = ulvo_base::open_regular_file(path, O_RDWR);
  if (!opened) {
    // Nothing to trim on a first start; start_logging creates the file afterwards.
    if (opened.error().os_code() == ENOENT) return {};
    return cannot_trim(opened.error());
  }
  const int fd = *opened;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return cannot_trim(Error::from_errno(errno));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size <= kTrimAbove) return {};

  std::string last(kKeepLast, '\0');
  std::size_t got = 0;
  while (got < last.size()) {
    // The size is above 8 MiB here, so the subtraction cannot wrap. For a 10 MiB file reading
    // starts at 6 MiB, and after a short read it goes on `got` bytes further.
    ssize_t n = ::pread(fd, last.data() + got, last.size() - got, static_cast<off_t>(size - kKeepLast + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return cannot_trim(Error::from_errno(errno));
    if (n == 0) break;  // shortened by someone since it was measured: what was read is cut the same way
    got += static_cast<std::size_t>(n);
  }
  last.resize(got);
  // The window may begin in the middle of a line, so what precedes its first line feed is dropped.
  // With no line feed in it the tail is empty, and so is the file afterwards.
  std::size_t feed = last.find('\n');
  std::string_view tail;
  if (feed != std::string::npos) tail = std::string_view(last).substr(feed + 1);

  // The tail must be in memory by now, since this discards it on disk. pread does not move the
  // file offset, so the tail is written from the start.
  if (::ftruncate(fd, 0) != 0) return cannot_trim(Error::from_errno(errno));
  if (Status written = ulvo_base::write_all(fd, tail); !written) return cannot_trim(written.error());
  return {};
}

Status start_logging(apps::App app) {
  auto folder = apps::app_dir(app);
  if (!folder) return folder.error();
  std::error_code created;
  fs::create_directories(*folder, created);
  if (created) return Error::from_errno(created.value()).wrap(fmt::format("cannot create {}", folder->string()));

  fs::path path = *folder / "ulvo.log";
  if (Status trimmed_file = trim_log_file(path); !trimmed_file) return trimmed_file.error();
  // O_APPEND puts each write at the current end of the file, even if another process has changed
  // its length meanwhile.
  auto opened = ulvo_base::open_regular_file(path, O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (!opened) return opened.error().wrap(fmt::format("cannot open {}", path.string()));
  const int fd = *opened;

  LogFilter filter = LogFilter::parse(env::env_text("ULVO_LOG").value_or("info"));
  if (!log::set_logger(std::make_shared<FileLogger>(fd, std::move(filter)))) {
    return Error(ErrorKind::Other, "a logger is already set");
  }
  {
    std::lock_guard lock(path_mutex());
    path_cell() = path;
  }
  install_logging_panic_hook();
  // Passes the new filter like other records, so with ULVO_LOG=error it is not written.
  log::info(kTarget, "{} {} started", apps::display_name(app), apps::kVersion);
  return {};
}

std::optional<fs::path> log_path() {
  std::lock_guard lock(path_mutex());
  return path_cell();
}

}  // namespace ulvo_platform::logging
