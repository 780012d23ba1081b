#pragma once
// The suite's applications: which member of the suite a program is, with its display name and
// slug (the name of its folder in the suite folder and of its executable).

#include <array>
#include <cstdint>
#include <string_view>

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

}  // namespace ulvo_platform::apps
