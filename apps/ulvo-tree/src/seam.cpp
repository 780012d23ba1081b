#include "apps/ulvo-tree/src/seam.h"

#include "libs/ulvo-gui/div.h"

namespace ulvo_tree::tree {

void load_file_log(Ruvo& tree, std::string path, TreeContext& cx) {
  if (!tree.current) return;
  ++tree.look_request;
  tree.look = FileView{FileView::Kind::History, *tree.current, std::move(path)};
  cx.notify();
}

ulvo_gui::AnyElement render_branches_tab(const ulvo_gui::Entity<Ruvo>&, ulvo_gui::Window&, ulvo_gui::App&) {
  return ulvo_gui::div();
}
ulvo_gui::AnyElement render_repository_tab(const ulvo_gui::Entity<Ruvo>&, ulvo_gui::Window&, ulvo_gui::App&) {
  return ulvo_gui::div();
}
ulvo_gui::AnyElement render_refs_pane(Ruvo&, ulvo_gui::Window&, TreeContext&) { return ulvo_gui::div(); }
ulvo_gui::AnyElement file_view_buttons(const ulvo_gui::WeakEntity<Ruvo>&, std::string, ulvo_gui::App&) {
  return ulvo_gui::div();
}

}  // namespace ulvo_tree::tree
