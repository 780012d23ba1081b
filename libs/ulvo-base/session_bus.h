#pragma once
// Whether the desktop has a session bus for this process, and the environment of this program's
// own runs of desktop readers (`gsettings`) that would otherwise start a bus of their own.

#include <string>
#include <utility>
#include <vector>

namespace ulvo_base {

// An address whose connection fails at once, without starting anything.
inline constexpr const char* refusing_bus_address = "unix:path=/dev/null";

// A session bus is there to be asked: its address is set, or the standard per-user socket exists.
bool session_bus_available();

// The variables to set for a desktop reader that this program starts for itself. Without a bus,
// GLib's D-Bus client would launch one for the display (`dbus-launch --autolaunch`), and that bus
// outlives the program; given an address that refuses, the reader still answers from its own
// store. With a bus, nothing is set. Programs started for the user keep the environment as it is.
std::vector<std::pair<std::string, std::string>> desktop_reader_env();

}  // namespace ulvo_base
