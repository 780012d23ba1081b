#include "apps/ulvo-tree/src/git/network.h"

#include <algorithm>

#include <fmt/format.h>

#include "apps/ulvo-tree/src/git/fields.h"
#include "apps/ulvo-tree/src/git/log_runs.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_tree::network {
namespace {

using ulvo_base::Error;
using ulvo_base::ErrorKind;
using ulvo_base::Result;

constexpr std::string_view kUnreadRemote = "an unread remote {}";

}  // namespace

Result<std::string> remote_output_text(std::string_view bytes) {
  if (!ulvo_base::is_valid_utf8(bytes)) return fields::invalid_data(kUnreadRemote, "not UTF-8");
  return std::string(fields::strip_line_feeds_end(bytes));
}

Result<std::vector<Remote>> read_remotes(const git::GitProgram& program, const std::filesystem::path& folder) {
  auto listed = git::run_git(program, folder, {"remote"});
  if (!listed) return std::move(listed).error();
  auto config = git::run_git_or_1(program, folder, {"config", "-z", "--get-regexp", R"(^remote\..*\.(url|pushurl)$)"});
  if (!config) return std::move(config).error();
  return parse_remotes(*listed, *config);
}

Result<std::vector<Remote>> parse_remotes(std::string_view listed, std::string_view config) {
  auto names = remote_output_text(listed);
  if (!names) return std::move(names).error();
  std::vector<Remote> remotes;
  for (auto line : fields::lines(*names)) remotes.push_back(Remote{std::string(line), {}, {}});

  auto text = remote_output_text(config);
  if (!text) return std::move(text).error();
  for (auto piece : fields::split(*text, std::string_view("\0", 1))) {
    if (piece.empty()) continue;
    const auto line_feed = piece.find('\n');
    // A key without a value carries no URL, so the piece is safe to name.
    if (line_feed == std::string_view::npos) return fields::invalid_data(kUnreadRemote, piece);
    const auto key = piece.substr(0, line_feed);
    const auto value = piece.substr(line_feed + 1);
    const auto last_dot = key.rfind('.');
    if (!key.starts_with("remote.") || last_dot < 7) return fields::invalid_data(kUnreadRemote, key);
    const auto name = key.substr(7, last_dot - 7);
    auto remote = std::find_if(remotes.begin(), remotes.end(), [&](const Remote& r) { return r.name == name; });
    if (remote == remotes.end()) return fields::invalid_data(kUnreadRemote, name);
    auto& list = key.substr(last_dot + 1) == "url" ? remote->urls : remote->push_urls;
    list.emplace_back(value);
  }
  return remotes;
}

Result<std::string> branch_config(const git::GitProgram& program, const std::filesystem::path& folder,
                                  const std::string& branch, const std::string& word) {
  auto output = git::run_git_or_1(program, folder, {"config", "--get", fmt::format("branch.{}.{}", branch, word)});
  if (!output) return std::move(output).error();
  return remote_output_text(*output);
}

Result<PushPreview> force_push_preview(const git::GitProgram& program, const std::filesystem::path& folder) {
  PushPreview preview;
  auto symbolic = git::run_git_or_1(program, folder, {"symbolic-ref", "--short", "-q", "HEAD"});
  if (!symbolic) return std::move(symbolic).error();
  auto branch = remote_output_text(*symbolic);
  if (!branch) return std::move(branch).error();
  if (branch->empty()) return Error(ErrorKind::Other, "HEAD is not on a branch");
  preview.branch = std::move(branch).value();

  auto remote = branch_config(program, folder, preview.branch, "remote");
  if (!remote) return std::move(remote).error();
  auto merge = branch_config(program, folder, preview.branch, "merge");
  if (!merge) return std::move(merge).error();
  if (remote->empty() || merge->empty()) {
    return Error(ErrorKind::Other, fmt::format("{} has no upstream", preview.branch));
  }
  preview.remote = std::move(remote).value();
  preview.merge = std::move(merge).value();

  // Both ids are read in the text form git prints, and the lost commits between them. A branch
  // named by hand may begin with "-": after --end-of-options it is still a revision.
  auto read_text = [&](const std::vector<std::string>& args, std::string& into) -> ulvo_base::Status {
    auto output = git::run_git(program, folder, args);
    if (!output) return std::move(output).error();
    auto text = remote_output_text(*output);
    if (!text) return std::move(text).error();
    into = std::move(text).value();
    return {};
  };
  const std::vector<std::string> upstream{"rev-parse", "--verify", git::kEndOfOptions, preview.branch + "@{upstream}"};
  if (auto read = read_text(upstream, preview.upstream_oid); !read) return read.error();
  if (auto read = read_text({"rev-parse", "--verify", "HEAD"}, preview.head_oid); !read) return read.error();
  std::string lost;
  if (auto read = read_text(log_runs::log_family_args(
                                {"log", "--format=%h %s", preview.upstream_oid, "--not", preview.head_oid, "--"}),
                            lost);
      !read) {
    return read.error();
  }
  for (auto line : fields::lines(lost)) preview.lost_commits.emplace_back(line);
  return preview;
}

std::vector<std::string> force_push_args(const PushPreview& preview) {
  return {"push",
          "--progress",
          fmt::format("--force-with-lease={}:{}", preview.merge, preview.upstream_oid),
          "--",
          preview.remote,
          fmt::format("{}:{}", preview.head_oid, preview.merge)};
}

std::string url_for_display(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) {
    // scp-like "user@host:path" names only a user, never a secret; it stays.
    return std::string(url);
  }
  const auto authority_start = scheme_end + 3;
  const auto authority_end = url.find_first_of("/?#", authority_start);
  const auto authority = url.substr(authority_start, authority_end == std::string_view::npos
                                                         ? std::string_view::npos
                                                         : authority_end - authority_start);
  const auto at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  std::string shown(url.substr(0, authority_start));
  shown.append(authority.substr(at + 1));
  if (authority_end != std::string_view::npos) shown.append(url.substr(authority_end));
  return shown;
}

}  // namespace ulvo_tree::network
