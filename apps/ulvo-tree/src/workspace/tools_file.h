#pragma once
// The tools file (tools.json): the editor program kept there, read once when the workspace is
// built; a file that failed to read keeps its failure, so that it is shown once and never
// overwritten. And the start of a tool with one file.
//
//   ToolsFile tools = read_tools(folder / "tools.json");
//   if (tools.editor) launch_tool(*tools.editor, "/work/src/main.cpp");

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

// Writes {"editor":program} alone (creating the folder), then takes `program` as the editor.
// Refused with the load failure's text when the file did not load, and for a path that is not
// UTF-8, which JSON cannot hold.
ulvo_base::Status save_editor(ToolsFile& file, const std::string& program);

// Starts `program` with `path` as its one argument: no shell, no splitting, a bare name looked up
// along PATH. Not waited for; a reaper collects it. A failed start is "{program}: {os message}".
ulvo_base::Status launch_tool(const std::string& program, const std::string& path);

}  // namespace ulvo_tree::tools
