/*
 * Loads the editor choice from disk, writes a new choice back and starts the program with a file.
 * Loading keeps its failure as text inside the record, while saving and launching return theirs to
 * the caller. Saving looks at that kept text first, so the outcome of the load decides whether the
 * record can be saved at all. The record's `editor` changes only once the write has succeeded, so
 * memory does not run ahead of the disk.
 */
#include "apps/ulvo-tree/src/workspace/tools_file.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "libs/ulvo-base/files.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/process.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-files/save.h"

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
  if (!value.is_object()) {
    file.error = tools_file_error(path, "not an object").text();
    return file;
  }
  auto editor = value.find("editor");
  // An object without the key, such as {}, loads as no editor and no error, so a later save is
  // accepted. {"editor":5} instead leaves the error "{path}: editor is 5", which blocks saving.
  if (editor == value.end()) return file;
  if (editor->is_string()) {
    file.editor = editor->get<std::string>();
  } else {
    file.error = tools_file_error(path, fmt::format("editor is {}", editor->dump())).text();
  }
  return file;
}

ulvo_base::Status save_editor(ToolsFile& file, const std::string& program) {
  if (file.error) return ulvo_base::Error(ulvo_base::ErrorKind::InvalidData, *file.error);
  // `dump` throws on a string that is not valid UTF-8, so the check has to come before it to turn
  // that case into a returned error.
  if (!ulvo_base::is_valid_utf8(program)) {
    return ulvo_base::Error(ulvo_base::ErrorKind::InvalidData, "a path that is not UTF-8");
  }
  nlohmann::json value = nlohmann::json::object();
  value["editor"] = program;
  const std::string bytes = value.dump();  // compact: no spaces, no line breaks
  std::error_code failed;
  // A folder that already exists leaves `failed` clear, so only a real failure to create it ends
  // the save.
  std::filesystem::create_directories(file.path.parent_path(), failed);
  if (failed) {
    return ulvo_base::Error::from_errno(failed.value(), fmt::format("cannot create {}", file.path.parent_path().string()));
  }
  auto saved = ulvo_files::save::save_atomic(file.path, bytes, 0);
  if (!saved) return saved.error();
  file.editor = program;
  return {};
}

ulvo_base::Status launch_tool(const std::string& program, const std::string& path) {
  ulvo_base::Command command;
  command.program = program;
  command.args = {path};
  // The tool shares this process's standard streams, so whatever it prints appears where the
  // program's own output goes.
  command.in = ulvo_base::Stdio::Inherit;
  command.out = ulvo_base::Stdio::Inherit;
  command.err = ulvo_base::Stdio::Inherit;
  auto child = ulvo_base::spawn(command);
  if (!child) {
    return ulvo_base::Error(child.error().kind(), fmt::format("{}: {}", program, child.error().text()));
  }
  // The editor outlives this call; the reaper thread collects it when it ends.
  child->detach();
  return {};
}

}  // namespace ulvo_tree::tools
