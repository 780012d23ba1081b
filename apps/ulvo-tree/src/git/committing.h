#pragma once
// The commit pane's reads and texts: the last commit's message for amend, the commit identity
// with the signing setting, and the joining and splitting of subject and body.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "apps/ulvo-tree/src/git/git.h"
#include "libs/ulvo-base/error.h"

namespace ulvo_tree::committing {

// Where the identity git resolves is set: in this repository's own configuration (when either
// key is, it decides), only in the user's or the system's (all repositories), or nowhere.
enum class IdentityPlace : std::uint8_t { Unset = 0, Repository = 1, AllRepositories = 2 };

struct Identity {
  std::optional<std::string> name;   // user.name as git resolves it; none when unset or empty
  std::optional<std::string> email;  // user.email, likewise
  // None when commits are not signed; else gpg.format, "openpgp" when that is unset.
  std::optional<std::string> sign_format;
  IdentityPlace place = IdentityPlace::Unset;

  bool operator==(const Identity&) const = default;
};

// HEAD's commit: its id and its raw message, trailing white space removed. Amend keeps the id, so
// that it rewrites only the commit whose message it showed.
struct LastCommit {
  std::string oid;
  std::string message;
};
// A branch with no commit yet fails with `ErrorKind::NotFound`: there is nothing to amend.
ulvo_base::Result<LastCommit> last_commit(const git::GitProgram& program, const std::filesystem::path& folder);

// Whether git refused a commit because it knows no name or e-mail to make it with.
bool refused_for_identity(std::string_view failure);

ulvo_base::Result<Identity> read_identity(const git::GitProgram& program, const std::filesystem::path& folder);

// A config value trimmed at both ends; none when unset or empty.
ulvo_base::Result<std::optional<std::string>> config_get(const git::GitProgram& program,
                                                         const std::filesystem::path& folder,
                                                         const std::string& key);

// (subject, body): the text before and after its first line feed, each trimmed.
std::pair<std::string, std::string> split_message(std::string_view message);

// The subject alone when the body is blank, else "{subject}\n\n{body}", both trimmed.
std::string commit_message_text(std::string_view subject, std::string_view body);

}  // namespace ulvo_tree::committing
