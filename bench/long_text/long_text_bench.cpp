// The first frame of one long line of text: 1 KB, 100 KB and 1 MB of characters with no break
// opportunity (a path, a checksum, a minified file's line), shown in a 600 px text element that
// wraps, in a truncated one, in the component library's `Ellipsis` and as a toast's message. Each
// frame lays out, prepaints, paints and renders a line the text system has not seen before; the
// figure is the median of three.
// `bench/run long_text [text|wrap|truncated|ellipsis|toast] [KB…]` runs one kind or other sizes,
// which keeps a profile focused (`text` is both text elements).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include "bench/harness.h"
#include "components/src/feedback/toast.h"
#include "components/src/feedback/viewport.h"
#include "components/src/typography/fit.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/text.h"
#include "libs/ulvo-gui/view.h"

using namespace ulvo_gui;
namespace toast = ulvo_components::feedback::toast;
namespace viewport = ulvo_components::feedback::viewport;

namespace {

constexpr double kGoalMs = 100;
constexpr int kRepeats = 3;

// `bytes` of hexadecimal digits: no space, no break opportunity, a new line for every seed.
std::string long_line(std::size_t bytes, std::uint32_t seed) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string line(bytes, '0');
  std::uint32_t state = 2463534242u ^ (seed * 2654435761u);
  for (char& c : line) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = kDigits[state & 15];
  }
  return line;
}

void start_library(testing::WindowHarness& harness) {
  if (!ulvo_bench::start_components(harness)) std::exit(1);
}

// The median time of `show` followed by the frames it asks for and a render. With
// ULVO_LONG_TEXT_SHOTS set to a folder, the last frame of each kind is saved there as a PNG, to
// see what was measured.
double median_first_frame(testing::WindowHarness& harness, const std::function<void(std::uint32_t)>& show,
                          const std::string& name) {
  std::vector<double> times;
  static std::uint32_t seed = 0;
  QImage frame;
  for (int i = 0; i < kRepeats; ++i) {
    auto start = std::chrono::steady_clock::now();
    show(++seed);
    harness.run_until_idle();
    frame = harness.render();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  if (const char* shots = std::getenv("ULVO_LONG_TEXT_SHOTS")) frame.save(QString::fromStdString(std::string(shots) + "/" + name + ".png"));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

enum class Shown { Wrapping, Truncated, Ellipsis };

struct LinePage {
  std::string line;
  Shown shown = Shown::Wrapping;
  AnyElement render(Window&, Context<LinePage>&) {
    auto box = div().id("box").flex_col().w(px(600)).font_family("Inter");
    switch (shown) {
      case Shown::Truncated: box = std::move(box).child(text(line).truncate()); break;
      case Shown::Ellipsis: box = std::move(box).child(ulvo_components::typography::fit::Ellipsis(line)); break;
      case Shown::Wrapping: box = std::move(box).child(text(line)); break;
    }
    return AnyElement(div().size_full().child(std::move(box)));
  }
};

double text_element(std::size_t bytes, Shown shown) {
  testing::WindowHarness harness;
  start_library(harness);
  Entity<LinePage> page;
  harness.open([&](Window&, App& app) { return AnyView(page = app.new_entity<LinePage>(LinePage{"warm", shown})); },
               {800, 600});
  harness.run_until_idle();
  const char* kinds[] = {"wrapping", "truncated", "ellipsis"};
  std::string name = std::string(kinds[static_cast<int>(shown)]) + "-" + std::to_string(bytes / 1000) + "kb";
  return median_first_frame(harness, [&](std::uint32_t seed) {
    page.update(harness.app(), [&](LinePage& p, Context<LinePage>& cx) {
      p.line = long_line(bytes, seed);
      cx.notify();
    });
  }, name);
}

struct ToastPage {
  Entity<toast::Toaster> toaster;
  AnyElement render(Window&, Context<ToastPage>&) {
    return AnyElement(div().size_full().child(viewport::ToastViewport("toast-viewport", toaster)));
  }
};

// From the push of a toast whose message is the line to its first frame; the toast before it
// is dismissed, so that one toast shows at a time.
double toast_message(std::size_t bytes) {
  testing::WindowHarness harness;
  start_library(harness);
  Entity<toast::Toaster> toaster;
  harness.open(
      [&](Window&, App& app) {
        toaster = app.new_entity<toast::Toaster>(toast::Toaster{});
        return AnyView(app.new_entity<ToastPage>(ToastPage{toaster}));
      },
      {800, 600});
  std::optional<std::uint64_t> shown;
  auto push = [&](std::string message) {
    toaster.update(harness.app(), [&](toast::Toaster& t, Context<toast::Toaster>& cx) {
      if (shown) toast::dismiss_toast(t, *shown, cx);
      shown = toast::push_toast(t, toast::Toast{.message = std::move(message), .kind = toast::ToastKind::Warning}, cx);
    });
  };
  push("warm");
  harness.run_until_idle();
  harness.advance_ms(1000);
  return median_first_frame(harness, [&](std::uint32_t seed) {
    push(long_line(bytes, seed));
    harness.run_until_idle();
    harness.advance_ms(1000);
  }, "toast-" + std::to_string(bytes / 1000) + "kb");
}

}  // namespace

int main(int argc, char** argv) {
  std::string only;
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "text" || arg == "wrap" || arg == "truncated" || arg == "ellipsis" || arg == "toast") only = arg;
    else sizes.push_back(static_cast<std::size_t>(std::atol(argv[i])));
  }
  if (sizes.empty()) sizes = {1, 100, 1000};
  for (std::size_t kb : sizes) {
    std::size_t bytes = kb * 1000;
    auto runs = [&](std::string_view kind, bool in_text) { return only.empty() || only == kind || (in_text && only == "text"); };
    auto print = [&](const char* what, double ms) {
      std::printf("one line of %5zu KB, %-17s %8.1f ms   goal: < %.0f ms\n", kb, what, ms, kGoalMs);
    };
    if (runs("wrap", true)) print("wrapping text:", text_element(bytes, Shown::Wrapping));
    if (runs("truncated", true)) print("truncated text:", text_element(bytes, Shown::Truncated));
    if (runs("ellipsis", false)) print("Ellipsis:", text_element(bytes, Shown::Ellipsis));
    if (runs("toast", false)) print("toast message:", toast_message(bytes));
    std::fflush(stdout);
  }
}
