#pragma once
// External tools: the editor program kept in tools.json (tools_file.h) chosen and started, the
// files handed to it or to UlvoMark, the repository folder shown in the file manager, and the
// terminal this platform does not open.
//
//   open_in_editor(tree, "src/main.cpp", cx);   // asks for an editor first when none is set
//   reveal_repo_folder(tree, cx);                // the work tree in the file manager

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "apps/ulvo-tree/src/workspace/tools_file.h"
#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/desktop.h"

namespace ulvo_gui {
template <class T>
class Context;
}

namespace ulvo_tree::tree {

struct Ruvo;
using TreeContext = ulvo_gui::Context<Ruvo>;

// `tree::ChooseEditor` (no file), and Open in Editor without an editor (the file to open once one
// is chosen, by its absolute path): the file panel for the editor program.
void choose_editor(Ruvo& tree, std::optional<std::string> pending, TreeContext& cx);
// The file panel's answer: saved as the editor, then the pending file opens, from the repository
// it came from. A failed panel or save is a toast, a cancel only a log line; both drop the file.
void finish_editor_choice(Ruvo& tree, ulvo_gui::PathsAnswer answer, std::optional<std::string> pending,
                          TreeContext& cx);
// The change pane's "Open in Editor": `file` (relative to the current work tree, or absolute)
// in the editor, started in the background; only a failed start is told.
void open_in_editor(Ruvo& tree, std::string file, TreeContext& cx);
// A failed start of the editor: the "Could not open it" toast.
void report_tool_error(Ruvo& tree, const ulvo_base::Error& error, TreeContext& cx);
// The change pane's "Open in UlvoMark": the file handed to the suite's Markdown app.
void open_in_mark_app(Ruvo& tree, std::string file, TreeContext& cx);
// `tree::OpenTerminal`: not built on this platform; says so.
void open_terminal(Ruvo& tree, TreeContext& cx);
// `tree::Reveal`: the current work tree in the desktop's file manager.
void reveal_repo_folder(Ruvo& tree, TreeContext& cx);

}  // namespace ulvo_tree::tree
