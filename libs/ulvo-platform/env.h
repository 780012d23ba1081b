#pragma once
// The process environment as the suite reads it: variables as text, 0/1 flags, and the home
// folder that every per-user folder starts from.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ulvo_platform::env {

// The variable's value (invalid UTF-8 replaced by U+FFFD), or nothing when it is unset. An empty
// value is the empty text.
std::optional<std::string> env_text(std::string_view name);

enum class Flag { Yes, No, Unset };

// "1" is yes, "0" is no; any other value is logged as ignored and answered as unset.
Flag env_flag(std::string_view name);

// `HOME` when set and not empty, else the password database's home folder of this user.
std::optional<std::filesystem::path> home_dir();

}  // namespace ulvo_platform::env
