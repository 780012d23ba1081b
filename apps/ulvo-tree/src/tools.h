#pragma once
// The external-editor setting in tools.json: read once when the workspace is built. A file that
// failed to read keeps its failure here, so that it is shown once and never overwritten.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "libs/ulvo-base/error.h"

namespace ulvo_tree::tools {

inline constexpr std::string_view kLogTarget = "ulvo_tree::tools";

struct ToolsFile {
  std::filesystem::path path;
  std::optional<std::string> editor;  // the editor program's path
  std::optional<std::string> error;   // why the file did not load; then `editor` is none
};

// "{path}: {cause}".
ulvo_base::Error tools_file_error(const std::filesystem::path& path, std::string_view cause);

// A missing file is no editor and no error; any other failure lands in `error`.
ToolsFile read_tools(const std::filesystem::path& path);

}  // namespace ulvo_tree::tools
