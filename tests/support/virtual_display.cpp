/*
 * Starts an Xvfb process, connects to it through XCB and reads windows and pixels back. The
 * constructor spawns the server, waits for the display number on its output and only then
 * connects, throwing if a step fails. Queries send a request and wait for its reply at once; the
 * ids from windows() are what pixel() takes. The destructor disconnects before it ends the server
 * and waits for it.
 */
#include "tests/support/virtual_display.h"

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "tests/support/process.h"

namespace ulvo_test {

namespace {

// Xcb replies are malloc'd.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T>
Reply<T> reply(T* value) {
  return Reply<T>(value, &std::free);
}

}  // namespace

VirtualDisplay::VirtualDisplay(int width, int height) {
  ulvo_base::Command command;
  command.program = "Xvfb";
  // -displayfd picks a free display number and writes it to the descriptor once it listens.
  command.args = {"-displayfd", "1", "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
                  "-nolisten", "tcp", "-noreset"};
  command.err = ulvo_base::Stdio::Null;
  auto started = ulvo_base::spawn(command);
  if (!started) throw std::runtime_error("Xvfb did not start (scripts/setup.sh installs it): " + started.error().chain());
  server_ = std::move(*started);
  const std::string number = read_first_line(server_.stdout_fd(), std::chrono::seconds(10));
  // read_first_line() also returns what it has when time runs out or the output ends, so only the
  // line feed proves the number whole: "1" could be the start of "12".
  if (number.empty() || number.back() != '\n') throw std::runtime_error("Xvfb named no display within 10 s");
  name_ = fmt::format(":{}", std::string_view(number).substr(0, number.size() - 1));
  connection_ = xcb_connect(name_.c_str(), nullptr);
  // xcb_connect() returns an object even when it fails, so the error has to be asked for and the
  // object still released. That happens here because the destructor does not run after a throwing
  // constructor.
  if (xcb_connection_has_error(connection_)) {
    xcb_disconnect(std::exchange(connection_, nullptr));
    throw std::runtime_error("cannot connect to the X server on " + name_);
  }
}

VirtualDisplay::~VirtualDisplay() {
  if (connection_) xcb_disconnect(connection_);
  (void)server_.signal(SIGTERM);
  (void)server_.wait();
}

std::vector<VirtualDisplay::Shown> VirtualDisplay::windows() const {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  // With no place given for the error, a failed request shows up just as a null reply.
  auto tree = reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr));
  std::vector<Shown> shown;
  if (!tree) return shown;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    const xcb_window_t window = children[i];
    auto attributes = reply(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    // A window can vanish between the tree query and this one; its reply is then null and it is
    // skipped, as the unmapped ones are.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    auto geometry = reply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!geometry) continue;
    Shown one{window, "", geometry->x, geometry->y, geometry->width, geometry->height};
    // The length is counted in 32-bit units, so this reads at most 1024 bytes.
    auto wm_class = reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (wm_class) {
      const char* text = static_cast<const char*>(xcb_get_property_value(wm_class.get()));
      const int length = xcb_get_property_value_length(wm_class.get());
      one.instance.assign(text, static_cast<std::size_t>(length));
      // The property holds two strings, each ended by a NUL: "term\0Term\0" is cut to "term". A
      // window without the property keeps an empty instance.
      one.instance.resize(one.instance.find('\0') == std::string::npos ? one.instance.size() : one.instance.find('\0'));
    }
    shown.push_back(one);
  }
  return shown;
}

// Fetches a 1 × 1 image with all planes, at coordinates relative to the window. The server refuses
// a point outside the window or a window that is not viewable, which ends in the exception below.
std::uint32_t VirtualDisplay::pixel(std::uint32_t window, int x, int y) const {
  auto image = reply(xcb_get_image_reply(
      connection_,
      xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), 1, 1, ~0u),
      nullptr));
  if (!image || xcb_get_image_data_length(image.get()) < 4)
    throw std::runtime_error("the X server gave no pixel at " + std::to_string(x) + "," + std::to_string(y));
  // 24-bit depth is stored as 32-bit little-endian words: blue, green, red, unused.
  const std::uint8_t* data = xcb_get_image_data(image.get());
  // The bytes 30 20 10 00 in hexadecimal become 0x102030.
  return (std::uint32_t{data[2]} << 16) | (std::uint32_t{data[1]} << 8) | data[0];
}

}  // namespace ulvo_test
