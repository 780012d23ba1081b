/*
 * Builds the main window's content: an entity that holds the asked paths, drawn as a list in the
 * shell and wrapped in the root view. Launch paths are put in at construction; later ones arrive
 * through the open callback.
 */
#include "libs/ulvo-ui/shell/tree_stand_in.h"

#include "components/src/theme.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-gui/window.h"
#include "libs/ulvo-ui/opening.h"
#include "libs/ulvo-ui/shell.h"
#include "libs/ulvo-ui/shell/root.h"

namespace ulvo_ui::shell {

namespace {

using ulvo_gui::div;
using ulvo_gui::rems;

}  // namespace

ulvo_gui::AnyElement AskedPaths::render(ulvo_gui::Window&, ulvo_gui::Context<AskedPaths>& cx) {
  const auto& palette = cx.app().global<ulvo_components::theme::Theme>().palette;
  auto list = div().id("asked-paths").flex().flex_col().gap(rems(0.25f)).p(rems(1));
  // The index is the row's id, so the same path asked for twice still gives two distinct rows.
  for (std::size_t i = 0; i < paths.size(); ++i)
    list = std::move(list).child(div().id(ulvo_gui::ElementId("asked-path", static_cast<std::int64_t>(i)))
                                     .child(ulvo_base::readable(paths[i])));
  return Shell(std::string(ulvo_platform::apps::display_name(ulvo_platform::apps::kThisApp)), focus)
      .child(div().size_full().bg(palette.surface).child(std::move(list)));
}

void add_asked_path(AskedPaths& view, std::string path, ulvo_gui::Context<AskedPaths>& cx) {
  view.paths.push_back(std::move(path));
  // Without this the vector grows but the view is not told to draw again.
  cx.notify();
}

ulvo_gui::AnyView build_tree(ulvo_platform::apps::App app, ulvo_gui::Window& window, ulvo_gui::App& cx) {
  // Launch paths fill the list before the callback is set, so they stay ahead of later ones.
  auto content = cx.new_entity<AskedPaths>(AskedPaths{{}, opening::launch_files(cx)});
  opening::on_open(cx, content, [](AskedPaths& view, std::string path, ulvo_gui::Context<AskedPaths>& context) {
    add_asked_path(view, std::move(path), context);
  });
  return ulvo_gui::AnyView(root::tree_root(app, ulvo_gui::AnyView(content), {}, window, cx));
}

}  // namespace ulvo_ui::shell
