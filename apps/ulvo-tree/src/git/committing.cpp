#include "apps/ulvo-tree/src/git/committing.h"

#include <algorithm>
#include <iterator>

#include "apps/ulvo-tree/src/git/log_runs.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_tree::committing {
namespace {

using ulvo_base::Result;
using ulvo_base::trim_unicode_whitespace;

std::string trimmed_lossy(std::string_view bytes) {
  return std::string(trim_unicode_whitespace(ulvo_base::utf8_lossy(bytes)));
}

}  // namespace

Result<LastCommit> last_commit(const git::GitProgram& program, const std::filesystem::path& folder) {
  auto output = log_runs::run_log_family(program, folder, {"log", "-1", "--format=%H%x00%B"});
  if (!output) {
    // git's refusal on a branch without commits names no commit; asked plainly, HEAD tells.
    auto head = git::run_git_or_1(program, folder, {"rev-parse", "-q", "--verify", "HEAD^{commit}"});
    if (head && ulvo_base::trim_unicode_whitespace(*head).empty()) {
      return ulvo_base::Error(ulvo_base::ErrorKind::NotFound, "no commit yet");
    }
    return std::move(output).error();
  }
  const std::size_t split = output->find('\0');
  if (split == std::string::npos) {
    return ulvo_base::Error(ulvo_base::ErrorKind::Other, "the last commit's id did not read from: " + *output);
  }
  return LastCommit{output->substr(0, split),
                    std::string(ulvo_base::trim_unicode_whitespace_end(ulvo_base::utf8_lossy(output->substr(split + 1))))};
}

bool refused_for_identity(std::string_view failure) {
  // git's words when it has no identity, whether it tried to guess one or was told not to.
  constexpr std::string_view kSigns[] = {"Please tell me who you are", "unable to auto-detect email address",
                                         "auto-detection is disabled", "empty ident name"};
  return std::any_of(std::begin(kSigns), std::end(kSigns),
                     [&](std::string_view sign) { return failure.find(sign) != std::string_view::npos; });
}

Result<std::optional<std::string>> config_get(const git::GitProgram& program, const std::filesystem::path& folder,
                                              const std::string& key) {
  auto output = git::run_git_or_1(program, folder, {"config", "--get", key});
  if (!output) return std::move(output).error();
  auto value = trimmed_lossy(*output);
  if (value.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(value));
}

Result<Identity> read_identity(const git::GitProgram& program, const std::filesystem::path& folder) {
  auto signing = git::run_git_or_1(program, folder, {"config", "--type=bool", "--get", "commit.gpgsign"});
  if (!signing) return std::move(signing).error();
  Identity identity;
  if (trimmed_lossy(*signing) == "true") {
    auto format = config_get(program, folder, "gpg.format");
    if (!format) return std::move(format).error();
    identity.sign_format = format->value_or("openpgp");
  }
  auto name = config_get(program, folder, "user.name");
  if (!name) return std::move(name).error();
  auto email = config_get(program, folder, "user.email");
  if (!email) return std::move(email).error();
  identity.name = std::move(name).value();
  identity.email = std::move(email).value();
  return identity;
}

std::pair<std::string, std::string> split_message(std::string_view message) {
  const auto line_feed = message.find('\n');
  if (line_feed == std::string_view::npos) return {std::string(trim_unicode_whitespace(message)), ""};
  return {std::string(trim_unicode_whitespace(message.substr(0, line_feed))),
          std::string(trim_unicode_whitespace(message.substr(line_feed + 1)))};
}

std::string commit_message_text(std::string_view subject, std::string_view body) {
  const auto trimmed_subject = trim_unicode_whitespace(subject);
  const auto trimmed_body = trim_unicode_whitespace(body);
  if (trimmed_body.empty()) return std::string(trimmed_subject);
  std::string message(trimmed_subject);
  message.append("\n\n");
  message.append(trimmed_body);
  return message;
}

}  // namespace ulvo_tree::committing
