#include "libs/ulvo-gui/session_bus.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <chrono>
#include <cstdlib>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/session_bus.h"

namespace ulvo_gui {

namespace {

constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
constexpr const char* kBusLogTarget = "ulvo_gui::session_bus";
// Long enough for a bus under load (it answers the first word in well under a millisecond), short
// enough that a silent one costs the start little.
constexpr std::chrono::milliseconds kBusAnswerLimit{500};

}  // namespace

NoBusLaunch::NoBusLaunch() {
  if (session_bus_available()) {
    if (ulvo_base::probe_session_bus(kBusAnswerLimit) != ulvo_base::BusAnswer::Silent) return;
    ulvo_base::log::warn(kBusLogTarget, "session bus: it took the connection and did not answer in {} ms, so this run goes without it",
                         kBusAnswerLimit.count());
    ulvo_base::count_session_bus_as_absent();
  }
  if (const char* address = std::getenv(kAddressVariable)) saved_ = address;
  // Set only until the connection is made: libdbus and Qt keep the address of their first
  // connection, and the programs this one starts inherit the environment as it was.
  holding_ = ::setenv(kAddressVariable, ulvo_base::refusing_bus_address, 1) == 0;
}

void NoBusLaunch::settle() {
  if (!holding_) return;
  holding_ = false;
  if (QCoreApplication::instance()) (void)QDBusConnection::sessionBus();
  if (saved_) {
    ::setenv(kAddressVariable, saved_->c_str(), 1);
  } else {
    ::unsetenv(kAddressVariable);
  }
}

}  // namespace ulvo_gui
