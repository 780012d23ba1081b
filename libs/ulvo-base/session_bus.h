#pragma once
// Whether the desktop has a session bus for this process, and the environment of this program's
// own runs of desktop readers (`gsettings`) that would otherwise start a bus of their own.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace ulvo_base {

// An address whose connection fails at once, without starting anything.
inline constexpr const char* refusing_bus_address = "unix:path=/dev/null";

// A session bus is there to be asked: its address is set, or the standard per-user socket exists,
// and this run has not found it silent (`count_session_bus_as_absent`).
bool session_bus_available();

// How the bus that `session_bus_available` names took a first word.
enum class BusAnswer {
  Answers,  // it replied, or its address is not one of a local socket, which is not asked
  Refuses,  // nothing listens there: a connection fails at once, which costs nothing
  Silent,   // it took the connection and said nothing within the limit
};

// Connects to the bus's socket and opens the authentication as every client does, waiting at
// most `limit` for any reply. A client of a bus that is silent waits for it much longer (libdbus
// for 25 s and more), on whichever thread first asks for the bus.
BusAnswer probe_session_bus(std::chrono::milliseconds limit);

// From now on this run takes the desktop to have no bus.
void count_session_bus_as_absent();

// The variables to set for a desktop reader that this program starts for itself. Without a bus,
// GLib's D-Bus client would launch one for the display (`dbus-launch --autolaunch`), and that bus
// outlives the program; given an address that refuses, the reader still answers from its own
// store. With a bus, nothing is set. Programs started for the user keep the environment as it is.
std::vector<std::pair<std::string, std::string>> desktop_reader_env();

}  // namespace ulvo_base
