/*
 * Takes requests to open something outside the window from the workspace to the program concerned,
 * and brings failures back as toasts. A file name is first joined to the current work tree. With
 * an editor set, the file goes straight to a detached launch task; otherwise it travels through
 * the file panel, whose answer is saved before the file is launched. Starting a program runs in
 * the background, and the two tasks here hold the workspace weakly, upgrading the handle before
 * they touch it. `tree.tools` is the shared state: the panel's answer changes it and each editor
 * launch reads it.
 */
#include "apps/ulvo-tree/src/workspace/tools.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "apps/ulvo-tree/src/workspace/background_read.h"
#include "apps/ulvo-tree/src/workspace/tree.h"
#include "libs/ulvo-base/files.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/process.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-files/save.h"
#include "libs/ulvo-gui/desktop.h"
#include "libs/ulvo-platform/apps.h"
#include "libs/ulvo-ui/i18n.h"

namespace ulvo_tree::tree {

namespace {

using ulvo_ui::i18n::tr;

void tool_toast(Ruvo& tree, const std::string& error, TreeContext& cx) {
  report_error(tree, tr(cx.app(), "tree.error.tool", {{"error", error}}), kFailure, cx);
}

ulvo_gui::Task<void> editor_panel_task(std::optional<std::string> pending, ulvo_gui::WeakEntity<Ruvo> weak,
                                       ulvo_gui::AsyncApp cx) {
  ulvo_gui::PathPromptOptions options{.files = true, .directories = false, .multiple = false};
  ulvo_gui::PathsAnswer answer = co_await ulvo_gui::prompt_for_paths(cx.app(), options);
  if (auto tree = weak.upgrade()) {
    // The callback captures this coroutine's own variables by reference and moves out of them, so
    // it relies on `update` running it before returning.
    tree.update(cx.app(), [&](Ruvo& state, TreeContext& tcx) {
      finish_editor_choice(state, std::move(answer), std::move(pending), tcx);
    });
  }
}

ulvo_gui::Task<void> launch_task(std::string program, std::string path, ulvo_gui::WeakEntity<Ruvo> weak,
                                 ulvo_gui::AsyncApp cx) {
  // The launch gets its own copies of both strings, so the background work shares no data with
  // this coroutine.
  auto launch = [program, path] { return tools::launch_tool(program, path); };
  ulvo_base::Status started = co_await cx.background().spawn(launch);
  // A successful start ends here without a word. The workspace is looked up only for a failure,
  // and a failure that arrives after the workspace has gone is dropped.
  if (started) co_return;
  if (auto tree = weak.upgrade()) {
    tree.update(cx.app(), [&](Ruvo& state, TreeContext& tcx) { report_tool_error(state, started.error(), tcx); });
  }
}

// The file inside the current work tree (an absolute path stands for itself); none without a
// current repository.
std::optional<std::filesystem::path> in_current_work_tree(Ruvo& tree, const std::string& file) {
  const OpenRepo* repo = current_repo(tree);
  if (!repo) return std::nullopt;
  // For a work tree of /work, "src/a.cpp" gives /work/src/a.cpp, while "/tmp/b.txt" replaces the
  // left side and stays /tmp/b.txt. Nothing here checks that the file exists.
  return repo->paths.work_tree / file;
}

// Starts the chosen editor with the file's absolute path.
void launch_editor(Ruvo& tree, std::string path, TreeContext& cx) {
  // Both callers arrive with an editor set; the check keeps the dereference below valid.
  if (!tree.tools.editor) return;
  const std::string& program = *tree.tools.editor;
  ulvo_base::log::info(tools::kLogTarget, "tree: {} opens a file", program);
  // `program` refers into `tree.tools`, but the capture copies it, so choosing another editor
  // later does not affect this launch. The task takes its strings by value, so they live in its
  // own frame and do not depend on this lambda.
  cx.spawn([program, path = std::move(path)](ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp async) {
      return launch_task(program, path, weak, async);
    })
      .detach();
}

}  // namespace

void choose_editor(Ruvo&, std::optional<std::string> pending, TreeContext& cx) {
  cx.spawn([pending = std::move(pending)](ulvo_gui::WeakEntity<Ruvo> weak, ulvo_gui::AsyncApp async) {
      return editor_panel_task(pending, weak, async);
    })
      .detach();
}

void finish_editor_choice(Ruvo& tree, ulvo_gui::PathsAnswer answer, std::optional<std::string> pending,
                          TreeContext& cx) {
  // The answer has two layers: an outer error means the panel itself failed, while an inner none
  // or an empty list means that nothing was picked.
  if (!answer) {
    report_error(tree, tr(cx.app(), "tree.error.panel", {{"error", answer.error().text()}}), kFailure, cx);
    return;
  }
  if (!*answer || (*answer)->empty()) {
    ulvo_base::log::info(tools::kLogTarget, "tree: the editor panel was cancelled");
    return;
  }
  // Saving comes first because it sets `tree.tools.editor`, which `launch_editor` reads. When it
  // fails, the previous editor stays and the pending file is not opened with it.
  if (auto saved = tools::save_editor(tree.tools, (*answer)->front()); !saved) {
    tool_toast(tree, saved.error().chain(), cx);
    return;
  }
  if (pending) launch_editor(tree, std::move(*pending), cx);
}

void open_in_editor(Ruvo& tree, std::string file, TreeContext& cx) {
  auto full = in_current_work_tree(tree, file);
  if (!full) return;
  // The file waits for the choice by its absolute path: it opens from the repository it came
  // from, whichever is current when the panel answers.
  if (!tree.tools.editor) {
    choose_editor(tree, full->string(), cx);
    return;
  }
  launch_editor(tree, full->string(), cx);
}

void report_tool_error(Ruvo& tree, const ulvo_base::Error& error, TreeContext& cx) { tool_toast(tree, error.chain(), cx); }

void open_in_mark_app(Ruvo& tree, std::string file, TreeContext& cx) {
  auto full = in_current_work_tree(tree, file);
  if (!full) return;
  // Finding and starting the program reads folders and forks: not on the UI thread.
  read_in_background([path = full->string()] { return ulvo_platform::apps::launch_app(ulvo_platform::apps::App::UlvoMark, {path}); },
                     [](Ruvo& state, ulvo_base::Status started, TreeContext& tcx) {
                       if (!started) tool_toast(state, started.error().chain(), tcx);
                     },
                     cx);
}

void open_terminal(Ruvo& tree, TreeContext& cx) {
  const OpenRepo* repo = current_repo(tree);
  if (!repo) return;
  ulvo_base::log::info(tools::kLogTarget, "tree: terminal at {}", repo->paths.work_tree.string());
  // This text becomes the error part of the translated "tree.error.tool" message and is not
  // translated itself.
  tool_toast(tree, "opening a terminal is not built on this platform", cx);
}

void reveal_repo_folder(Ruvo& tree, TreeContext& cx) {
  const OpenRepo* repo = current_repo(tree);
  if (!repo) return;
  ulvo_gui::open_folder(cx.app(), repo->paths.work_tree.string());
}

}  // namespace ulvo_tree::tree
