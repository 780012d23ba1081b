/*
 * Loads the editor setting into a ToolsFile, turning each handled failure into text stored in
 * `error` instead of passing it on.
 */
#include "apps/ulvo-tree/src/tools.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "libs/ulvo-base/files.h"

namespace ulvo_tree::tools {

namespace {
// A tools file holds one editor command; anything near this size is not one.
constexpr std::size_t kToolsFileLimit = 1 << 20;
}  // namespace

ulvo_base::Error tools_file_error(const std::filesystem::path& path, std::string_view cause) {
  return ulvo_base::Error(ulvo_base::ErrorKind::InvalidData, fmt::format("{}: {}", path.string(), cause));
}

ToolsFile read_tools(const std::filesystem::path& path) {
  ToolsFile file{.path = path};
  auto text = ulvo_base::read_file(path, kToolsFileLimit);
  if (!text) {
    // A missing file leaves both optionals empty, so the caller sees no editor and nothing to
    // report.
    if (text.error().kind() != ulvo_base::ErrorKind::NotFound) file.error = text.error().text();
    return file;
  }
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::parse_error& failure) {
    file.error = tools_file_error(path, failure.what()).text();
    return file;
  }
  // Calling find on an array or number just gives end(), so without this check `[]` would pass as
  // a file with no editor.
  if (!value.is_object()) {
    file.error = tools_file_error(path, "not an object").text();
    return file;
  }
  auto editor = value.find("editor");
  if (editor == value.end()) return file;
  if (editor->is_string()) {
    file.editor = editor->get<std::string>();
  } else {
    // A null counts as a wrong type, not as absent: `{"editor": null}` gives "{path}: editor is
    // null".
    file.error = tools_file_error(path, fmt::format("editor is {}", editor->dump())).text();
  }
  return file;
}

}  // namespace ulvo_tree::tools
