#include "apps/ulvo-tree/src/seam.h"

#include "libs/ulvo-gui/div.h"

namespace ulvo_tree::tree {


}  // namespace ulvo_tree::tree
