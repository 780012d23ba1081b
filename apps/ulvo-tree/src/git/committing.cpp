/*
 * Reads what a commit form needs from git and converts messages between one text and a subject
 * with a body. Command output is decoded lossily and trimmed before it is handed out, and a value
 * that is absent is kept apart from a git run that failed. `read_identity` combines several config
 * reads into one result and stops at the first that fails.
 */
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
  // A NUL divides the id from the message, since a commit message cannot contain one while it may
  // well contain line feeds.
  auto output = log_runs::run_log_family(program, folder, {"log", "-1", "--format=%H%x00%B"});
  if (!output) {
    // git's refusal on a branch without commits names no commit; asked plainly, HEAD tells.
    auto head = git::run_git_or_1(program, folder, {"rev-parse", "-q", "--verify", "HEAD^{commit}"});
    if (head && ulvo_base::trim_unicode_whitespace(*head).empty()) {
      return ulvo_base::Error(ulvo_base::ErrorKind::NotFound, "no commit yet");
    }
    // HEAD names a commit, or the second run failed too, so the first error is the one to report.
    return std::move(output).error();
  }
  const std::size_t split = output->find('\0');
  if (split == std::string::npos) {
    return ulvo_base::Error(ulvo_base::ErrorKind::Other, "the last commit's id did not read from: " + *output);
  }
  // Only the end is trimmed: "Fix\n\nBody\n" becomes "Fix\n\nBody", and white space at the start
  // stays.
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
  // An unset key and one set to nothing both come out as none; only a failed run is an error.
  if (value.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(value));
}

namespace {

// A key's value as git resolves it, with the scope of the file that sets it ("local",
// "worktree", "global", "system", "command"); none when the key is unset.
struct ScopedValue {
  std::string scope;
  std::optional<std::string> value;  // none when empty
};
Result<std::optional<ScopedValue>> config_get_scoped(const git::GitProgram& program, const std::filesystem::path& folder,
                                                     const std::string& key) {
  auto output = git::run_git_or_1(program, folder, {"config", "--show-scope", "--get", key});
  if (!output) return std::move(output).error();
  // The raw output is tested, before trimming. A key set to nothing still prints its scope, as in
  // "local\t\n", and so yields a scope without a value, while an unset key prints nothing.
  if (output->empty()) return std::optional<ScopedValue>();
  // The first tab ends the scope; later ones belong to the value.
  const std::size_t tab = output->find('\t');
  if (tab == std::string::npos) {
    return ulvo_base::Error(ulvo_base::ErrorKind::InvalidData, "an unread config scope " + ulvo_base::quoted_excerpt(*output));
  }
  ScopedValue scoped{output->substr(0, tab), std::nullopt};
  if (auto value = trimmed_lossy(std::string_view(*output).substr(tab + 1)); !value.empty()) scoped.value = std::move(value);
  return std::optional<ScopedValue>(std::move(scoped));
}

}  // namespace

Result<Identity> read_identity(const git::GitProgram& program, const std::filesystem::path& folder) {
  // With `--type=bool` git prints "true" for spellings such as "yes", "on" or "1", so one
  // comparison is enough below.
  auto signing = git::run_git_or_1(program, folder, {"config", "--type=bool", "--get", "commit.gpgsign"});
  if (!signing) return std::move(signing).error();
  Identity identity;
  if (trimmed_lossy(*signing) == "true") {
    auto format = config_get(program, folder, "gpg.format");
    if (!format) return std::move(format).error();
    identity.sign_format = format->value_or("openpgp");
  }
  bool any = false, here = false;
  for (auto [key, into] : {std::pair{"user.name", &identity.name}, std::pair{"user.email", &identity.email}}) {
    auto scoped = config_get_scoped(program, folder, key);
    if (!scoped) return std::move(scoped).error();
    // An unset key leaves its field none and has no say in the place.
    if (!*scoped) continue;
    any = true;
    // One key set in the repository is enough: a global user.name with a local user.email gives
    // `Repository`. A key set to nothing counts here as well, although its field stays none.
    here = here || (*scoped)->scope == "local" || (*scoped)->scope == "worktree";
    *into = std::move((*scoped)->value);
  }
  identity.place = here ? IdentityPlace::Repository : any ? IdentityPlace::AllRepositories : IdentityPlace::Unset;
  return identity;
}

std::pair<std::string, std::string> split_message(std::string_view message) {
  const auto line_feed = message.find('\n');
  // Without a line feed the whole message is the subject. Otherwise "Fix\n\nBody\n" gives "Fix"
  // and "Body", as trimming removes the blank line between them.
  if (line_feed == std::string_view::npos) return {std::string(trim_unicode_whitespace(message)), ""};
  return {std::string(trim_unicode_whitespace(message.substr(0, line_feed))),
          std::string(trim_unicode_whitespace(message.substr(line_feed + 1)))};
}

// `split_message` undoes this, up to the trimming, as long as the subject has no line feed inside;
// otherwise the split falls within the subject.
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
