#include "libs/ulvo-base/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>

namespace ulvo_base {

namespace {
constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
}  // namespace

bool session_bus_available() {
  if (const char* address = std::getenv(kAddressVariable); address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat info {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::vector<std::pair<std::string, std::string>> desktop_reader_env() {
  if (session_bus_available()) return {};
  return {{kAddressVariable, refusing_bus_address}};
}

}  // namespace ulvo_base
