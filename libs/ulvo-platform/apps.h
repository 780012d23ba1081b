#pragma once
// The suite's applications: which member of the suite a program is, with its display name and
// slug (the name of its folder in the suite folder and of its executable); the suite's data
// folders; and the sibling applications installed beside this one.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/error.h"

namespace ulvo_platform::apps {

enum class App : std::uint8_t {
  UlvoDoc = 0,
  UlvoTable = 1,
  UlvoShow = 2,
  UlvoPDF = 3,
  UlvoMail = 4,
  UlvoTree = 5,
  UlvoMark = 6,
  UlvoAgent = 7,
};

inline constexpr std::array<std::string_view, 8> kDisplayNames = {
    "UlvoDoc", "UlvoTable", "UlvoShow", "UlvoPDF", "UlvoMail", "UlvoTree", "UlvoMark", "UlvoAgent"};
inline constexpr std::array<std::string_view, 8> kSlugs = {
    "ulvo-doc", "ulvo-table", "ulvo-show", "ulvo-pdf", "ulvo-mail", "ulvo-tree", "ulvo-mark", "ulvo-agent"};

constexpr std::string_view display_name(App app) { return kDisplayNames[static_cast<std::size_t>(app)]; }
constexpr std::string_view slug(App app) { return kSlugs[static_cast<std::size_t>(app)]; }

// This program.
inline constexpr App kThisApp = App::UlvoTree;
// Its version, as the log and the diagnostics report name it.
inline constexpr std::string_view kVersion = "0.1.8";

// `UlvoOffice` in the data folder (`XDG_DATA_HOME` when absolute, else ".local/share" in the home
// folder), or the error "no home directory" (kind Other). Nothing is created.
ulvo_base::Result<std::filesystem::path> suite_dir();
// The suite folder joined with the app's slug.
ulvo_base::Result<std::filesystem::path> app_dir(App app);
// The desktop theme folder the suite shell follows: `ULVO_OMARCHY_DIR` as given, else
// ".local/state/omarchy/current" in the home folder when it is a folder; else nothing.
std::optional<std::filesystem::path> omarchy_dir();

// Where the app's executable may lie, in the order to try, given the running executable's path.
std::vector<std::filesystem::path> app_binary_candidates(const std::filesystem::path& running_exe, App app);
// The first candidate (from "/proc/self/exe") that is a regular file, or nothing.
ulvo_base::Result<std::optional<std::filesystem::path>> find_app_binary(App app);
bool is_app_installed(App app);

// Starts the sibling app with these arguments (no shell), not waiting for it. "{} is not
// installed" (NotFound) when no candidate is a file.
ulvo_base::Status launch_app(App app, const std::vector<std::string>& args);
// The start itself: this process's environment, folder and streams; the child is reaped in the
// background so that it never lingers as a zombie.
ulvo_base::Status start_app_binary(App app, const std::filesystem::path& binary,
                                   const std::vector<std::string>& args);

}  // namespace ulvo_platform::apps
