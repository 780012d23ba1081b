#include "libs/ulvo-gui/session_bus.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace ulvo_gui {

namespace {

constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
// A socket address that refuses at once: a connection to it fails without starting anything.
constexpr const char* kRefusingAddress = "unix:path=/dev/null";

}  // namespace

bool session_bus_available() {
  if (const char* address = std::getenv(kAddressVariable); address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat info {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

NoBusLaunch::NoBusLaunch() {
  if (session_bus_available()) return;
  // Set only until the connection is made: libdbus and Qt keep the address of their first
  // connection, and the programs this one starts inherit the environment without it.
  holding_ = ::setenv(kAddressVariable, kRefusingAddress, 1) == 0;
}

void NoBusLaunch::settle() {
  if (!holding_) return;
  holding_ = false;
  if (QCoreApplication::instance()) (void)QDBusConnection::sessionBus();
  ::unsetenv(kAddressVariable);
}

}  // namespace ulvo_gui
