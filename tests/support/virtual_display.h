#pragma once
// A private X server (Xvfb) for a test or a benchmark that shows the real program: a display
// number of its own, no TCP, and neither a window manager nor a compositor. What the program shows
// there is read back from the server: its top-level windows and their pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "libs/ulvo-base/process.h"

struct xcb_connection_t;

namespace ulvo_test {

class VirtualDisplay {
 public:
  // Starts Xvfb with one screen of `width` × `height` pixels at 24 bits; throws
  // std::runtime_error, saying why, when it does not start.
  explicit VirtualDisplay(int width = 1600, int height = 1000);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }

  struct Shown {
    std::uint32_t id = 0;
    std::string instance;  // the first half of WM_CLASS
    int x = 0, y = 0, width = 0, height = 0;
  };
  // The top-level windows mapped now, in stacking order (bottom first).
  std::vector<Shown> windows() const;
  // The colour of one pixel of a window as 0xRRGGBB.
  std::uint32_t pixel(std::uint32_t window, int x, int y) const;

 private:
  ulvo_base::Child server_;
  std::string name_;
  xcb_connection_t* connection_ = nullptr;
};

}  // namespace ulvo_test
