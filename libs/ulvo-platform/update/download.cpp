/*
 * Streams an offered package to disk with two threads. Once the URL and file name are checked and
 * the response head is in, a detached reader thread pulls the body into a bounded channel, and the
 * calling thread takes the chunks out, hashes and writes them, and looks at the cancel flag in
 * between. An empty chunk marks the end of the body, an Error its failure. The part file is
 * renamed only after the flush and the digest check. Dropping the receiver is what tells the
 * reader to stop.
 */
#include "libs/ulvo-platform/update/download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>
#include <variant>

#include <fmt/format.h>

#include "libs/ulvo-base/channel.h"
#include "libs/ulvo-base/fd.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-platform/update/digest.h"
#include "libs/ulvo-platform/update/http.h"

namespace ulvo_platform::update::download {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;
namespace fs = std::filesystem;

namespace {

// A chunk of the body (empty at its end) or the read error that ended it.
using Chunk = std::variant<std::string, Error>;

// The longest wait for a chunk before the cancel flag is looked at again.
constexpr Millis kCancelPoll{100};

// The reader owns the response, and with it the client's handles and buffers, and its end of
// the channel: when the downloading side stops early, nothing of the reader's points at memory
// that is gone, and the reader notices the closed channel at its next wait and ends.
void start_reader(http::Response response, ulvo_base::Sender<Chunk> sender) {
  std::thread([response = std::move(response), sender = std::move(sender)]() mutable {
    std::uint64_t received = 0;
    auto receiver_alive = [&sender] { return sender.receiver_alive(); };
    while (true) {
      std::string buffer(kChunkSize, '\0');
      // Asking about the receiver during the read lets a silent connection be given up soon after
      // the downloading side stops, rather than at the stall limit.
      auto n = response.read(buffer.data(), buffer.size(), receiver_alive);
      if (!n) {
        sender.send(n.error());
        return;
      }
      received += *n;
      // Counted here because a response need not declare its length. Exactly 4 GiB passes; one
      // byte more sends the error instead of the chunk.
      if (received > kBodyLimit) {
        sender.send(Error(ErrorKind::InvalidData, fmt::format("the body is longer than {} bytes", kBodyLimit)));
        return;
      }
      buffer.resize(*n);
      // At the end of the body n is 0, so the buffer shrinks to nothing and goes out as the end
      // mark before the thread returns.
      if (!sender.send(std::move(buffer)) || *n == 0) return;
    }
  }).detach();
}


class PartFile {
 public:
  ~PartFile() { close(); }
  int fd = -1;
  // Setting fd to -1 makes a second call harmless: the destructor also closes, and by then the old
  // number may belong to another file.
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

}  // namespace

Result<std::string> package_name(std::string_view url) {
  std::string_view u = url.substr(0, url.find_first_of("?#"));
  std::string_view path = u;
  if (auto scheme_end = path.find("://"); scheme_end != std::string_view::npos) {
    path = path.substr(scheme_end + 3);
    auto slash = path.find('/');
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  if (name.empty() || name == "." || name == ".." || name.find_first_of(":\\") != std::string_view::npos)
    return Error(ErrorKind::InvalidInput, fmt::format("{} names no safe file", u));
  return std::string(name);
}

ulvo_base::Status remove_if_present(const fs::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return Error::from_errno(errno).wrap(fmt::format("cannot remove {}", path.string()));
}

Result<std::optional<fs::path>> download_update(const UpdateOffer& offer, const fs::path& folder,
                                                std::shared_ptr<const std::atomic<bool>> cancel, Limits limits,
                                                const Progress& progress) {
  auto host = check_update_url(offer.url);
  if (!host) return host.error();
  auto name = package_name(offer.url);
  if (!name) return name.error();
  const fs::path part_path = folder / (*name + ".part");
  const fs::path final_path = folder / *name;
  const std::string version = offer.version.to_string();
  ulvo_base::log::info(kLogTarget, "update download: {} from {}", version, *host);

  PartFile part;
  std::optional<ulvo_base::Receiver<Chunk>> chunks;
  // The way out for failures before the rename. The file is closed and the receiver dropped, then
  // the part file is removed, including one left by an earlier run when this one failed before
  // opening its own. A failed removal is only logged, so the caller still gets the error that
  // ended the download.
  auto fail = [&](Error error) -> Result<std::optional<fs::path>> {
    part.close();
    chunks.reset();
    ulvo_base::log::warn(kLogTarget, "update download: {} failed: {}", version, error.chain());
    if (auto removed = remove_if_present(part_path); !removed)
      ulvo_base::log::warn(kLogTarget, "update download: {}", removed.error().chain());
    return error;
  };

  // No total limit is set, so a large package may take as long as it needs while data keeps
  // arriving.
  http::Agent agent(http::AgentOptions{.connect = limits.connect, .head = limits.head, .idle = limits.stall});
  auto response = fetch_following_redirects(agent, offer.url);
  if (!response) return fail(response.error());
  const std::optional<std::uint64_t> total = response->content_length();

  auto [sender, receiver] = ulvo_base::bounded_channel<Chunk>(kChunksInFlight);
  chunks.emplace(std::move(receiver));
  try {
    start_reader(std::move(*response), std::move(sender));
  } catch (const std::system_error& error) {
    return fail(Error(ErrorKind::Other, "cannot start the download thread", Error(ErrorKind::Other, error.what())));
  }

  part.fd = ::open(part_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (part.fd < 0) return fail(Error::from_errno(errno).wrap(fmt::format("cannot create {}", part_path.string())));

  digest::Sha256 hash;
  std::uint64_t received = 0;
  while (true) {
    // A null `cancel` means the download cannot be cancelled. Unlike in `fail`, a part file that
    // cannot be removed is returned as the error here.
    if (cancel && cancel->load()) {
      part.close();
      chunks.reset();
      ulvo_base::log::info(kLogTarget, "update download: {} cancelled", version);
      if (auto removed = remove_if_present(part_path); !removed) return removed.error();
      return std::optional<fs::path>();
    }
    auto message = chunks->recv_for(kCancelPoll);
    // Nothing received means either that the 100 ms passed, which is normal, or that the sender is
    // gone without an end mark or an error.
    if (!message) {
      if (chunks->disconnected()) return fail(Error(ErrorKind::Other, "the download thread ended early"));
      continue;
    }
    if (auto* error = std::get_if<Error>(&*message)) {
      if (error->kind() == ErrorKind::TimedOut || error->kind() == ErrorKind::WouldBlock)
        return fail(Error(ErrorKind::TimedOut,
                          fmt::format("the download stalled: no data for {}", http::short_duration(limits.stall))));
      return fail(Error(ErrorKind::Other, "the download was interrupted", *error));
    }
    const std::string& bytes = std::get<std::string>(*message);
    if (!bytes.empty()) {
      hash.update(bytes);
      if (auto written = ulvo_base::write_all(part.fd, bytes); !written)
        return fail(written.error().wrap(fmt::format("cannot write {}", part_path.string())));
      received += bytes.size();
      if (progress) progress(received, total);
      continue;
    }
    // The order matters: the data is flushed and its digest accepted before the rename, so a
    // partial or mismatched download does not get the final name. Both paths lie in one folder, so
    // the rename replaces an older file of that name in a single step.
    if (::fsync(part.fd) != 0)
      return fail(Error::from_errno(errno).wrap(fmt::format("cannot flush {}", part_path.string())));
    if (auto checked = digest::check_sha256(std::move(hash), offer.sha256); !checked) return fail(checked.error());
    part.close();
    chunks.reset();
    if (std::rename(part_path.c_str(), final_path.c_str()) != 0)
      return Error::from_errno(errno).wrap(fmt::format("cannot move {} into place", part_path.string()));
    ulvo_base::log::info(kLogTarget, "update download: {} saved to {}", version, final_path.string());
    return std::optional<fs::path>(final_path);
  }
}

}  // namespace ulvo_platform::update::download
