/*
 * Finds where the desktop keeps one of the user's folders. The environment gives the home and
 * configuration folders, and the text of `user-dirs.dirs` is then searched for the folder's key.
 * The conventional folder and the home folder are the fallbacks, and a file that can't be read
 * counts as an empty one, so they still apply.
 */
#include "libs/ulvo-gui/user_folders.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "libs/ulvo-base/files.h"
#include "libs/ulvo-base/log.h"

namespace ulvo_gui {

namespace {

constexpr std::string_view kTarget = "ulvo_gui::user_folders";
// The file holds eight short lines; anything near this size is not one.
constexpr std::size_t kUserDirsFileLimit = 64 * 1024;

struct Names {
  std::string_view key;      // in user-dirs.dirs
  std::string_view default_name;
};

Names names_of(UserFolder folder) {
  switch (folder) {
    case UserFolder::Desktop: return {"XDG_DESKTOP_DIR", "Desktop"};
    case UserFolder::Documents: return {"XDG_DOCUMENTS_DIR", "Documents"};
    case UserFolder::Download: return {"XDG_DOWNLOAD_DIR", "Downloads"};
    case UserFolder::Music: return {"XDG_MUSIC_DIR", "Music"};
    case UserFolder::Pictures: return {"XDG_PICTURES_DIR", "Pictures"};
    case UserFolder::PublicShare: return {"XDG_PUBLICSHARE_DIR", "Public"};
    case UserFolder::Templates: return {"XDG_TEMPLATES_DIR", "Templates"};
    case UserFolder::Videos: return {"XDG_VIDEOS_DIR", "Videos"};
  }
  return {"XDG_DOCUMENTS_DIR", "Documents"};
}

// The value of `key` in the file: `KEY="$HOME/Folder"` or `KEY="/absolute"`, nothing else.
std::optional<std::string> configured(std::string_view text, std::string_view key, const std::string& home) {
  // The last usable line for the key wins, and a later line in another form leaves the earlier
  // value standing.
  std::optional<std::string> found;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    std::string_view rest = line;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    // Asking for `="` straight after the key keeps a longer name that merely begins with it from
    // matching.
    if (!rest.starts_with(key) || rest.substr(key.size()).substr(0, 2) != "=\"") continue;
    rest.remove_prefix(key.size() + 2);
    auto close = rest.find('"');
    if (close == std::string_view::npos) continue;
    std::string_view value = rest.substr(0, close);
    // With a home of `/home/u`, `$HOME/Music` loses its first five characters and becomes
    // `/home/u/Music`.
    if (value == "$HOME") found = home;
    else if (value.starts_with("$HOME/")) found = home + std::string(value.substr(5));
    else if (value.starts_with("/")) found = std::string(value);
  }
  return found;
}

}  // namespace

std::optional<std::string> user_folder_in(std::string_view user_dirs, UserFolder folder, const std::string& home) {
  if (home.empty()) return std::nullopt;
  Names names = names_of(folder);
  // A configured path is answered as it stands, without a look at whether it exists.
  if (auto path = configured(user_dirs, names.key, home)) return path;
  std::string conventional = home + "/" + std::string(names.default_name);
  std::error_code error;
  // With an error code the check doesn't throw: a folder that can't be examined counts as absent.
  if (std::filesystem::is_directory(conventional, error)) return conventional;
  return home;
}

std::optional<std::string> user_folder(UserFolder folder) {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::nullopt;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string file = (config && *config ? std::string(config) : std::string(home) + "/.config") + "/user-dirs.dirs";
  // A missing or unreadable file names no folder. A FIFO or a device in its place is refused
  // rather than waited on.
  auto text = ulvo_base::read_file(file, kUserDirsFileLimit);
  // Having no such file is ordinary and goes unlogged; other failures are logged, and the lookup
  // still goes on with empty text.
  if (!text && text.error().kind() != ulvo_base::ErrorKind::NotFound)
    ulvo_base::log::warn(kTarget, "user folders: {}", text.error().text());
  return user_folder_in(text ? *text : std::string(), folder, home);
}

}  // namespace ulvo_gui
