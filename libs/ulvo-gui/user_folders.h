#pragma once
// The user's folders as the desktop names them (xdg-user-dirs: `user-dirs.dirs` in the
// configuration folder), such as where documents go.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ulvo_gui {

enum class UserFolder : std::uint8_t { Desktop, Documents, Download, Music, Pictures, PublicShare, Templates, Videos };

// The folder from the user's `user-dirs.dirs`; when it names none, the conventional folder under
// the home folder (`~/Documents`) if it exists, else the home folder. Nothing without a home.
std::optional<std::string> user_folder(UserFolder folder);

// The same from the text of a `user-dirs.dirs` file and a home folder.
std::optional<std::string> user_folder_in(std::string_view user_dirs, UserFolder folder, const std::string& home);

}  // namespace ulvo_gui
