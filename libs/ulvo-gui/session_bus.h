#pragma once
// The desktop's session bus, as this process may use it. Without an address and without the
// per-user socket, libdbus would start a bus of its own on X11 (`dbus-launch --autolaunch`): the
// start would wait for it, and the bus it starts would outlive the program. Such a desktop is
// taken to have no bus.

#include <optional>
#include <string>

#include "libs/ulvo-base/session_bus.h"

namespace ulvo_gui {

using ulvo_base::session_bus_available;

// Held around the making of the QCoreApplication: without a bus, or with one that takes the
// connection and never answers (asked with a short limit), the one session-bus connection
// that every part of Qt shares (its accessibility bridge, menus, the desktop portal) is made at
// once as a failed one, so that nothing later starts a bus, and the environment is left as it was.
class NoBusLaunch {
 public:
  NoBusLaunch();
  NoBusLaunch(const NoBusLaunch&) = delete;
  NoBusLaunch& operator=(const NoBusLaunch&) = delete;
  ~NoBusLaunch() { settle(); }

  // Called once the QCoreApplication stands (later calls do nothing).
  void settle();

 private:
  bool holding_ = false;
  std::optional<std::string> saved_;  // the address the desktop gave, put back once settled
};

}  // namespace ulvo_gui
