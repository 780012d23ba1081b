#pragma once
// What the dialog slot's standing ask shows: the body of each kind of ask inside its frame, with
// the buttons that end it.
//
//   auto dialog = render_ask(tree, window, cx);   // false: the slot is empty

#include "apps/ulvo-tree/src/workspace/tree.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_tree::tree {

// The standing dialog over the window; an empty element (false) when the slot is empty.
ulvo_gui::AnyElement render_ask(Ruvo& tree, ulvo_gui::Window& window, TreeContext& cx);

}  // namespace ulvo_tree::tree
