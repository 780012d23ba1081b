#include "libs/ulvo-gui/session_bus.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdlib>

#include "libs/ulvo-base/session_bus.h"

namespace ulvo_gui {

namespace {

constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";

}  // namespace

NoBusLaunch::NoBusLaunch() {
  if (session_bus_available()) return;
  // Set only until the connection is made: libdbus and Qt keep the address of their first
  // connection, and the programs this one starts inherit the environment without it.
  holding_ = ::setenv(kAddressVariable, ulvo_base::refusing_bus_address, 1) == 0;
}

void NoBusLaunch::settle() {
  if (!holding_) return;
  holding_ = false;
  if (QCoreApplication::instance()) (void)QDBusConnection::sessionBus();
  ::unsetenv(kAddressVariable);
}

}  // namespace ulvo_gui
