#include "apps/ulvo-tree/src/git/hist.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <thread>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/fields.h"
#include "apps/ulvo-tree/src/git/log_runs.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_tree::hist {
namespace {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;

constexpr std::string_view kUnreadLogRecord = "an unread log record {}";
constexpr std::string_view kUnreadRef = "an unread ref {}";
const std::string_view kNul("\0", 1);

// Every field ends with a NUL, and with -z git ends every commit with one more: a record is a
// fixed number of pieces, the last one empty. No byte of a message but NUL can move a boundary,
// and output cut short leaves an incomplete record.
const std::string kHistoryFormat = "--format=%H%x00%P%x00%an%x00%at%x00%s%x00%D%x00";
constexpr std::size_t kHistoryPieces = 7;
const std::string kFileLogFormat = "--format=%H%x00%P%x00%an%x00%at%x00%s%x00";
constexpr std::size_t kFileLogFields = 5;
constexpr std::size_t kRefFields = 10;
// What a history run's pipes are read in at a time.
constexpr std::size_t kRunChunk = 64 * 1024;

// The span of `output` from the first piece to the last, for an error text.
std::string_view span_of(std::string_view first, std::string_view last) {
  return std::string_view(first.data(), static_cast<std::size_t>(last.data() + last.size() - first.data()));
}

// The NUL-terminated pieces of an output; none when the output does not end with a NUL.
std::optional<std::vector<std::string_view>> terminated_pieces(std::string_view output) {
  if (output.empty()) return std::vector<std::string_view>{};
  if (output.back() != '\0') return std::nullopt;
  auto pieces = fields::split(output.substr(0, output.size() - 1), kNul);
  return pieces;
}

std::string_view tail_of(std::string_view output) { return output.substr(output.size() > 64 ? output.size() - 64 : 0); }

// The id a hash search names, or empty when it names no commit. The text goes after
// --end-of-options so that a text beginning with "-" is a revision, never an option.
Result<std::string> commit_of_hash(const git::GitProgram& program, const std::filesystem::path& folder,
                                   const std::string& text) {
  auto output = git::run_git_or_1(program, folder,
                                  {"rev-parse", "--verify", "--quiet", git::kEndOfOptions, text + "^{commit}"});
  if (!output) return std::move(output).error();
  return std::string(ulvo_base::trim_unicode_whitespace(ulvo_base::utf8_lossy(*output)));
}

LineCounts numstat_counts(std::string_view added, std::string_view removed) {
  auto a = fields::parse_unsigned(added);
  auto r = fields::parse_unsigned(removed);
  if (!a || !r) return std::nullopt;
  return std::pair{*a, *r};
}

}  // namespace

Result<std::vector<HistoryEntry>> parse_history(std::string_view output) {
  auto pieces = terminated_pieces(output);
  if (!pieces) return fields::invalid_data_quoted(kUnreadLogRecord, tail_of(output));
  std::vector<HistoryEntry> entries;
  entries.reserve(pieces->size() / kHistoryPieces);
  std::vector<std::string_view> record_fields;
  for (std::size_t at = 0; at < pieces->size(); at += kHistoryPieces) {
    const std::size_t end = std::min(at + kHistoryPieces, pieces->size());
    const auto record = span_of((*pieces)[at], (*pieces)[end - 1]);
    if (end - at != kHistoryPieces || !(*pieces)[end - 1].empty()) {
      return fields::invalid_data_quoted(kUnreadLogRecord, record);
    }
    record_fields.assign(pieces->begin() + static_cast<std::ptrdiff_t>(at),
                         pieces->begin() + static_cast<std::ptrdiff_t>(end - 1));
    auto entry = parse_log_record(record_fields, record);
    if (!entry) return std::move(entry).error();
    entries.push_back(std::move(entry).value());
  }
  return entries;
}

std::vector<std::string> collect_decorations(std::string_view decorations) {
  std::vector<std::string> names;
  if (decorations.empty()) return names;
  for (auto piece : fields::split(decorations, ", ")) {
    if (piece.empty() || piece == "HEAD") continue;
    while (piece.starts_with("HEAD -> ")) piece.remove_prefix(8);
    while (piece.starts_with("tag: ")) piece.remove_prefix(5);
    names.emplace_back(piece);
  }
  return names;
}

Result<HistoryEntry> parse_log_record(const std::vector<std::string_view>& fields, std::string_view record) {
  if (fields.size() < 5) return fields::invalid_data_quoted(kUnreadLogRecord, record);
  auto time = fields::parse_signed(fields[3]);
  if (!time) return fields::invalid_data_quoted(kUnreadLogRecord, record);
  // A commit may carry a name or subject that is not UTF-8 whatever encoding it claims: that
  // one entry shows replacement characters, the page still reads.
  HistoryEntry entry{.oid = std::string(fields[0]),
                     .parents = fields::split_ids(fields[1]),
                     .author = ulvo_base::utf8_lossy(fields[2]),
                     .time = *time,
                     .subject = ulvo_base::utf8_lossy(fields[4]),
                     .decorations = {}};
  if (fields.size() > 5) {
    entry.decorations = collect_decorations(ulvo_base::trim_unicode_whitespace_end(ulvo_base::utf8_lossy(fields[5])));
  }
  return entry;
}

// The output git has written and the pages have not taken yet, and all of its standard error,
// filled by the run's reading thread. The thread holds it too, so that a run dropped while git
// still writes leaves the thread nothing to reach but this.
struct HistoryRun::Stream {
  std::mutex lock;
  std::condition_variable changed;  // output came, room was made, or the run was stopped
  std::string buffer, errors;
  bool ended = false;  // standard output ended, or reading it failed: the thread is done
  bool stopped = false;
  std::optional<Error> failed;
  running::PipeEnd out, err;
};

namespace {

// The reading thread: git's two pipes into the stream, standard output only while the buffer has
// room, until standard output ends. Standard error is left to the reap from then on.
void read_ahead(const std::shared_ptr<HistoryRun::Stream>& stream) {
  const auto finish = [&](std::optional<Error> failed) {
    std::lock_guard lock(stream->lock);
    stream->out = running::PipeEnd();
    stream->failed = std::move(failed);
    stream->ended = true;
    stream->changed.notify_all();
  };
  char chunk[kRunChunk];
  for (;;) {
    {
      std::unique_lock lock(stream->lock);
      stream->changed.wait(lock, [&] { return stream->buffer.size() < HistoryRun::kReadAhead || stream->stopped; });
    }
    pollfd fds[2] = {{stream->out.get(), POLLIN, 0}, {stream->err.get(), POLLIN, 0}};
    if (::poll(fds, stream->err.get() >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return finish(Error::from_errno(errno));
    }
    for (int at = 0; at < 2; ++at) {
      const bool output = at == 0;
      if (fds[at].fd < 0 || fds[at].revents == 0) continue;
      const ssize_t got = ::read(fds[at].fd, chunk, sizeof chunk);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got < 0) return finish(Error::from_errno(errno));
      if (got == 0) {
        if (output) return finish(std::nullopt);
        stream->err = running::PipeEnd();
        continue;
      }
      std::lock_guard lock(stream->lock);
      (output ? stream->buffer : stream->errors).append(chunk, static_cast<std::size_t>(got));
      if (output) stream->changed.notify_all();
    }
  }
}

}  // namespace

ulvo_base::Status HistoryRun::start(const git::GitProgram& program, const std::filesystem::path& folder) {
  const auto refused = [this]() -> ulvo_base::Status {
    std::lock_guard lock(lock_);
    if (stopped_) return Error(ErrorKind::Interrupted, "the history read was stopped");
    return {};
  };
  if (auto open = refused(); !open) return open;
  std::vector<std::string> args;
  if (search_ && search_->mode == FindMode::Hash) {
    auto oid = commit_of_hash(program, folder, search_->text);
    if (!oid) return std::move(oid).error();
    if (oid->empty()) {
      started_ = true;
      ended_ = true;
      return {};
    }
    args = {"log", "-z", kHistoryFormat, "--max-count=1", git::kEndOfOptions, *oid};
  } else {
    // Notes are commits of their own on refs/notes/: not history.
    args = {"log", "-z", "--topo-order", kHistoryFormat, "--exclude=refs/stash", "--exclude=refs/notes/*", "--all"};
    if (search_) {
      args.insert(args.end(), {"--regexp-ignore-case", "--fixed-strings"});
      switch (search_->mode) {
        case FindMode::Message: args.push_back("--grep=" + search_->text); break;
        case FindMode::Author: args.push_back("--author=" + search_->text); break;
        case FindMode::Content: args.push_back("-S" + search_->text); break;
        case FindMode::Hash: break;
      }
    }
  }
  if (auto open = refused(); !open) return open;
  args_ = log_runs::log_family_args(std::move(args));
  auto child = ulvo_base::spawn(running::piped_git_command(program, folder, args_));
  if (!child) return std::move(child).error();
  std::lock_guard lock(lock_);
  stream_ = std::make_shared<Stream>();
  stream_->out = running::PipeEnd(child->take_stdout());
  stream_->err = running::PipeEnd(child->take_stderr());
  stream_->stopped = stopped_;
  group_ = child->pid();
  child_ = std::move(*child);
  reaped_ = false;
  started_ = true;
  std::thread([stream = stream_] { read_ahead(stream); }).detach();
  // A stop that came while git was being started ends it now; the first page reads the stop.
  if (stopped_) (void)child_.signal_group(SIGKILL);
  return {};
}

HistoryRun::~HistoryRun() {
  std::lock_guard lock(lock_);
  if (reaped_) return;
  (void)child_.signal_group(SIGKILL);
  child_.detach();
  std::lock_guard stream_lock(stream_->lock);
  stream_->stopped = true;
  stream_->changed.notify_all();
}

void HistoryRun::stop() {
  std::lock_guard lock(lock_);
  stopped_ = true;
  if (reaped_) return;
  (void)child_.signal_group(SIGKILL);
  std::lock_guard stream_lock(stream_->lock);
  stream_->stopped = true;
  stream_->changed.notify_all();
}

Result<std::vector<HistoryEntry>> HistoryRun::next_page(std::size_t count) {
  auto records = take_records(count);
  if (!records) return std::move(records).error();
  return parse_history(*records);
}

ulvo_base::Status HistoryRun::pass(std::size_t count) {
  while (count > 0) {
    // A page at a time, so that no more than a page's bytes are taken at once.
    const std::size_t step = std::min(count, kHistoryPageSize);
    auto records = take_records(step);
    if (!records) return std::move(records).error();
    if (ended_) return {};
    count -= step;
  }
  return {};
}

Result<std::string> HistoryRun::take_records(std::size_t count) {
  if (ended_ || !stream_) return std::string();
  std::size_t length = 0, records = 0, scanned = 0, nuls = 0;
  std::string taken, rest;
  bool output_ended = false;
  {
    std::unique_lock lock(stream_->lock);
    for (;;) {
      const std::string& buffer = stream_->buffer;
      for (; scanned < buffer.size() && records < count; ++scanned) {
        if (buffer[scanned] != '\0' || ++nuls % kHistoryPieces != 0) continue;
        ++records;
        length = scanned + 1;
      }
      if (records == count || stream_->ended) break;
      stream_->changed.wait(lock);
    }
    if (stream_->failed) return *stream_->failed;
    taken = stream_->buffer.substr(0, length);
    stream_->buffer.erase(0, length);
    output_ended = stream_->ended && records < count;
    if (output_ended) rest = std::move(stream_->buffer);
    stream_->changed.notify_all();
  }
  if (!output_ended) return taken;
  ended_ = true;
  if (auto reaped = reap(); !reaped) return reaped.error();
  // At the end every byte must belong to a whole record: output cut short leaves a piece.
  if (!rest.empty()) return fields::invalid_data_quoted(kUnreadLogRecord, tail_of(rest));
  return taken;
}

ulvo_base::Status HistoryRun::reap() {
  if (auto ended = child_.wait_ended(); !ended) return ended;
  // The reading thread is done: what git said before it ended, and what a program it left behind
  // still writes for a moment, is read here.
  running::PipeEnd err = std::move(stream_->err);
  std::string errors = std::move(stream_->errors);
  while (err.get() >= 0) {
    pollfd fd{err.get(), POLLIN, 0};
    const int timeout = static_cast<int>(ulvo_base::kOutputGrace.count());
    if (::poll(&fd, 1, timeout) <= 0) break;
    char chunk[kRunChunk];
    const ssize_t got = ::read(err.get(), chunk, sizeof chunk);
    if (got <= 0) break;
    errors.append(chunk, static_cast<std::size_t>(got));
  }
  err = running::PipeEnd();
  ulvo_base::Output output;
  {
    std::lock_guard lock(lock_);
    auto status = child_.wait();
    reaped_ = true;
    if (!status) return status.error();
    output.status = *status;
    if (stopped_) return Error(ErrorKind::Interrupted, "the history read was stopped");
  }
  output.err = std::move(errors);
  auto checked = git::check_git_output(args_, std::move(output));
  if (!checked) return checked.error();
  return {};
}

KeptRun& KeptRun::operator=(KeptRun&& other) noexcept {
  if (this != &other) reset(std::move(other.run_));
  return *this;
}

void KeptRun::reset(std::shared_ptr<HistoryRun> run) {
  if (run_ && run_ != run) run_->stop();
  run_ = std::move(run);
}

Result<std::vector<FileLogEntry>> parse_file_log(std::string_view output, const std::string& path) {
  auto pieces = terminated_pieces(output);
  if (!pieces) return fields::invalid_data_quoted(kUnreadLogRecord, tail_of(output));
  std::vector<FileLogEntry> entries;
  std::string current_path = path;
  std::size_t at = 0;
  while (at < pieces->size()) {
    // The commit's fields and the empty piece of its terminator.
    const std::size_t start = at;
    if (at + kFileLogFields + 1 > pieces->size() || !(*pieces)[at + kFileLogFields].empty()) {
      return fields::invalid_data_quoted(kUnreadLogRecord, span_of((*pieces)[start], pieces->back()));
    }
    std::vector<std::string_view> commit_fields(pieces->begin() + static_cast<std::ptrdiff_t>(at),
                                                pieces->begin() + static_cast<std::ptrdiff_t>(at + kFileLogFields));
    at += kFileLogFields + 1;
    auto record = [&] { return span_of((*pieces)[start], (*pieces)[at - 1]); };
    auto entry = parse_log_record(commit_fields, record());
    if (!entry) return std::move(entry).error();
    FileLogEntry log_entry{std::move(entry).value(), std::nullopt, current_path, std::nullopt};

    // Its numstat lines follow, the first after a line feed; a commit id never holds a tab.
    bool first = true;
    while (at < pieces->size() && (*pieces)[at].find('\t') != std::string_view::npos) {
      auto line = (*pieces)[at++];
      if (first) line = fields::strip_line_feeds_start(line);
      auto columns = fields::split(line, "\t", 3);
      if (columns.size() != 3) return fields::invalid_data_quoted(kUnreadLogRecord, record());
      LineCounts counts = numstat_counts(columns[0], columns[1]);
      std::string file_path(columns[2]);
      std::optional<std::string> old_path;
      if (file_path.empty()) {
        // With -z a rename leaves the path column empty and gives both paths as pieces of their own.
        if (at + 2 > pieces->size()) return fields::invalid_data_quoted(kUnreadLogRecord, record());
        old_path = std::string((*pieces)[at]);
        file_path = (*pieces)[at + 1];
        at += 2;
      }
      if (first) {
        log_entry.counts = counts;
        log_entry.path = std::move(file_path);
        log_entry.old_path = std::move(old_path);
      }
      first = false;
    }
    current_path = log_entry.old_path.value_or(log_entry.path);
    entries.push_back(std::move(log_entry));
  }
  return entries;
}

Result<std::vector<FileLogEntry>> read_file_log(const git::GitProgram& program, const std::filesystem::path& folder,
                                                const std::string& path) {
  auto output = log_runs::run_log_family(program, folder, {"log", "--follow", kFileLogFormat, "--numstat", "-z", "--", path});
  if (!output) return std::move(output).error();
  return parse_file_log(*output, path);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> parse_track(std::string_view track) {
  std::pair<std::uint64_t, std::uint64_t> counts{0, 0};
  for (auto part : fields::split(track, ", ")) {
    if (part.empty()) continue;
    const auto space = part.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    auto value = fields::parse_unsigned(part.substr(space + 1));
    if (!value) return std::nullopt;
    const auto key = part.substr(0, space);
    if (key == "ahead") {
      counts.first = *value;
    } else if (key == "behind") {
      counts.second = *value;
    } else {
      return std::nullopt;
    }
  }
  return counts;
}

Result<std::vector<RefEntry>> parse_refs(std::string_view output) {
  if (!ulvo_base::is_valid_utf8(output)) return fields::invalid_data_quoted(kUnreadRef, "not UTF-8");
  // Ten NUL-terminated fields, then the line feed git puts after each ref: split at NUL, every
  // record but the first starts with that line feed and the last piece is the final one.
  if (output.empty()) return std::vector<RefEntry>{};
  const auto pieces = fields::split(output, kNul);
  if (pieces.back() != "\n") return fields::invalid_data_quoted(kUnreadRef, tail_of(output));
  std::vector<RefEntry> refs;
  refs.reserve(pieces.size() / kRefFields);
  const std::size_t count = pieces.size() - 1;
  for (std::size_t at = 0; at < count; at += kRefFields) {
    const std::size_t end = std::min(at + kRefFields, count);
    const auto piece = span_of(pieces[at], pieces[end - 1]);
    if (end - at != kRefFields) return fields::invalid_data_quoted(kUnreadRef, piece);
    const auto field = [&](std::size_t n) { return pieces[at + n]; };
    std::string_view name = field(0);
    if (at != 0) {
      if (!name.starts_with('\n')) return fields::invalid_data_quoted(kUnreadRef, piece);
      name.remove_prefix(1);
    }

    RefEntry ref;
    if (name.starts_with("refs/heads/")) {
      ref.kind = RefKind::Branch;
      ref.short_name = name.substr(11);
    } else if (name.starts_with("refs/remotes/")) {
      if (name.ends_with("/HEAD")) continue;
      ref.kind = RefKind::RemoteBranch;
      ref.short_name = name.substr(13);
    } else if (name.starts_with("refs/tags/")) {
      ref.kind = RefKind::TagRef;
      ref.short_name = name.substr(10);
    } else {
      continue;
    }
    ref.full_name = name;
    ref.is_head = field(1) == "*";
    if (!field(2).empty()) {
      ref.upstream = std::string(field(2));
      if (field(3) != "gone") ref.ahead_behind = parse_track(field(3));
    }
    if (field(4) == "tag") {
      ref.oid = field(6);
      ref.subject = field(8);
      ref.tag_subject = std::string(field(7));
    } else {
      ref.oid = field(5);
      ref.subject = field(7);
    }
    if (!field(9).empty()) {
      ref.date = fields::parse_signed(field(9));
      if (!ref.date) return fields::invalid_data_quoted(kUnreadRef, piece);
    }
    refs.push_back(std::move(ref));
  }
  return refs;
}

Result<std::vector<RefEntry>> read_refs(const git::GitProgram& program, const std::filesystem::path& folder) {
  auto output = git::run_git(
      program, folder,
      {"for-each-ref",
       "--format=%(refname)%00%(HEAD)%00%(upstream:short)%00%(upstream:track,nobracket)%00%(objecttype)%00"
       "%(objectname)%00%(*objectname)%00%(contents:subject)%00%(*subject)%00%(creatordate:unix)%00",
       "refs/heads", "refs/remotes", "refs/tags"});
  if (!output) return std::move(output).error();
  return parse_refs(*output);
}

// show-ref exits 1 when there are no refs at all.
Result<std::string> read_ref_listing(const git::GitProgram& program, const std::filesystem::path& folder) {
  return git::run_git_or_1(program, folder, {"show-ref", "--head"});
}

}  // namespace ulvo_tree::hist
