// UlvoTree: the suite's start-up runs the whole program, with the workspace in its main window.
#include "apps/ulvo-tree/src/window/main_window.h"
#include "libs/ulvo-platform/apps.h"
#include "libs/ulvo-ui/run.h"

int main(int argc, char** argv) {
  return ulvo_ui::run::run_app(ulvo_platform::apps::App::UlvoTree, argc, argv, ulvo_tree::tree::build_tree);
}
