/*
 * Remembers where a window was and brings that place back onto a display that exists now. On the
 * way in, the stored JSON is checked, matched to the display under its centre and fitted to that
 * display's work area. On the way out, each bounds change raises the frame's `revision` and starts
 * a delayed save, and only the save of the latest revision writes. `saved_revision` records what
 * has reached the disk, which lets the quit hook write a change whose delay had not run out.
 * Frames live in the `Frames` global, and the tasks and handlers reach them through weak handles.
 */
#include "libs/ulvo-ui/settings/frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/window_bounds.h"
#include "libs/ulvo-platform/settings.h"
#include "libs/ulvo-ui/settings.h"

namespace ulvo_ui::settings::frame {

namespace platform = ulvo_platform::settings;
using Json = nlohmann::ordered_json;
using Mode = WindowPlace::Mode;

namespace {

// The order must match the values of `Mode`, because names and modes are converted by index in
// both directions. These texts are also what the settings file holds, so renaming one makes stored
// places unreadable.
constexpr std::array<std::string_view, 3> kModeNames{"windowed", "maximized", "fullscreen"};

std::optional<Mode> mode_named(std::string_view name) {
  for (std::size_t i = 0; i < kModeNames.size(); ++i)
    if (kModeNames[i] == name) return static_cast<Mode>(i);
  return std::nullopt;
}

WindowPlace place_of(const ulvo_gui::WindowBounds& bounds) {
  Mode mode = bounds.state == ulvo_gui::WindowBounds::State::Maximized    ? Mode::Maximized
              : bounds.state == ulvo_gui::WindowBounds::State::Fullscreen ? Mode::Fullscreen
                                                                          : Mode::Windowed;
  // Bounds without an origin are stored with a default point, so the place still has all its
  // numbers.
  ulvo_gui::Point origin = bounds.origin.value_or(ulvo_gui::Point{});
  return WindowPlace{mode, origin.x, origin.y, bounds.size.width, bounds.size.height};
}

// The work area of the first display that holds the rectangle's centre.
std::optional<ulvo_gui::Bounds> work_area_under(const WindowPlace& place, ulvo_gui::App& cx) {
  // The centre decides for a window that spans two displays. With x 1500 and width 1000 it lies at
  // 2000, so on displays of width 1920 side by side from 0 the second one is chosen.
  const ulvo_gui::Point centre{place.x + place.width * 0.5f, place.y + place.height * 0.5f};
  for (const ulvo_gui::Display& display : ulvo_gui::displays(cx))
    if (display.bounds.contains(centre)) return display.work_area;
  return std::nullopt;
}

// One axis: the length cut to the area (never below `least`), the origin moved into it.
std::pair<float, float> fit_axis(float origin, float length, float area_origin, float area_length, float least) {
  // For origin 1800, length 800 and an area from 0 to 1920 with a least length of 400, the length
  // stays 800 and the origin moves back to 1120, where the window just fits.
  length = std::max(least, std::min(length, area_length));
  // The inner max keeps the upper limit from falling below the lower one, which `std::clamp`
  // requires. With an area of 300 and a least length of 400 the limit would be -100; it becomes
  // the area's origin, and the window reaches past the far edge.
  origin = std::clamp(origin, area_origin, std::max(area_origin, area_origin + area_length - length));
  return {origin, length};
}

ulvo_base::Status write_place(App app, const WindowPlace& place) {
  auto file = platform::app_settings_file(app);
  if (!file) return file.error();
  return platform::save_setting(*file, "window", window_place_json(place));
}

// Waits out the delay and writes only if nothing changed meanwhile. In a drag that raises the
// revision from 1 to 30 within the delay, 30 tasks wake up, and the first 29 find a newer revision
// and stop.
ulvo_gui::Task<void> save_window_place_later(ulvo_gui::WeakEntity<Frame> frame, std::uint64_t revision,
                                             WindowPlace place, App app, ulvo_gui::AsyncApp cx) {
  co_await cx.foreground().timer(kSaveDelay);
  auto held = frame.upgrade();
  // A newer change has a task of its own.
  if (!held || held.read(cx.app()).revision != revision) co_return;
  // Gives up the strong handle before the write, so that this task does not keep the frame alive
  // while it waits.
  held = {};
  auto save = [app, place] { return write_place(app, place); };
  ulvo_base::Status saved = co_await cx.background().spawn(save);
  ulvo_gui::App& ui = cx.app();
  const bool updated = frame.update(ui, [&](Frame& state, ulvo_gui::Context<Frame>&) {
    // Left unchanged after a failure, so the quit hook still sees a difference and tries the write
    // again.
    if (saved) state.saved_revision = revision;
  });
  if (!updated) co_return;
  if (!saved) {
    ulvo_base::log::error(kLogTarget, "settings: the window place is not saved: {}", saved.error().chain());
    set_setting_status("window", saved.error().chain(), ui);
    co_return;
  }
  set_setting_status("window", std::nullopt, ui);
}

void window_moved(const ulvo_gui::WeakEntity<Frame>& frame, ulvo_gui::Window& window, ulvo_gui::App& cx) {
  const WindowPlace place = place_of(ulvo_gui::window_bounds(window));
  std::uint64_t revision = 0;
  App app{};
  // The revision, place and app are taken in one update, so the task started below carries a
  // matching set.
  const bool alive = frame.update(cx, [&](Frame& state, ulvo_gui::Context<Frame>&) {
    revision = ++state.revision;
    state.place = place;
    app = state.app;
  });
  if (!alive) return;
  cx.spawn([frame, revision, place, app](ulvo_gui::AsyncApp async) {
      return save_window_place_later(frame, revision, place, app, async);
    })
      .detach();
}

}  // namespace

Json window_place_json(const WindowPlace& place) {
  Json value = Json::object();
  value["mode"] = kModeNames[static_cast<std::size_t>(place.mode)];
  value["x"] = static_cast<double>(place.x);
  value["y"] = static_cast<double>(place.y);
  value["width"] = static_cast<double>(place.width);
  value["height"] = static_cast<double>(place.height);
  return value;
}

// Accepts a place whole or not at all. For example, {"x": 10, "y": "20"} is refused at "y", and so
// is an unknown mode name; members with other names are ignored.
ulvo_base::Result<WindowPlace> read_window_place(const Json& value) {
  auto refused = [&value] {
    return ulvo_base::Error(ulvo_base::ErrorKind::InvalidData, fmt::format("the window place cannot be {}", value.dump()));
  };
  if (!value.is_object()) return refused();
  WindowPlace place;
  // An older writer left "mode" out for a normal window: that reads as windowed.
  if (auto mode = value.find("mode"); mode != value.end()) {
    if (!mode->is_string()) return refused();
    auto named = mode_named(mode->get<std::string>());
    if (!named) return refused();
    place.mode = *named;
  }
  // Pairs each name with a pointer into the local `place`, so one loop can check and fill all four
  // numbers. A refusal halfway does no harm, as the half-filled place is not returned.
  const std::array<std::pair<const char*, float*>, 4> numbers{
      {{"x", &place.x}, {"y", &place.y}, {"width", &place.width}, {"height", &place.height}}};
  for (const auto& [name, field] : numbers) {
    auto member = value.find(name);
    if (member == value.end() || !member->is_number()) return refused();
    *field = static_cast<float>(member->get<double>());
  }
  return place;
}

// Treats the axes separately with the same rule. The mode passes through unchanged, so a maximized
// window also gets a fitted rectangle to return to.
WindowPlace fit_window_place(WindowPlace place, const ulvo_gui::Bounds& area, ulvo_gui::Size minimum) {
  std::tie(place.x, place.width) = fit_axis(place.x, place.width, area.origin.x, area.size.width, minimum.width);
  std::tie(place.y, place.height) = fit_axis(place.y, place.height, area.origin.y, area.size.height, minimum.height);
  return place;
}

// Reads the file on the calling thread. An empty result means that nothing is stored, that the
// stored place is unreadable, or that no display holds its centre; only the unreadable case is
// logged and recorded in `Current`.
std::optional<WindowPlace> saved_window_place(App app, ulvo_gui::App& cx, ulvo_gui::Size minimum) {
  auto read = [app]() -> ulvo_base::Result<std::optional<WindowPlace>> {
    auto file = platform::app_settings_file(app);
    if (!file) return file.error();
    auto settings = platform::load_settings(*file);
    if (!settings) return settings.error();
    auto stored = settings->find("window");
    // A missing entry is a success with no value, kept apart from an error so that a first start
    // does not show up as a failure.
    if (stored == settings->end()) return std::optional<WindowPlace>();
    auto place = read_window_place(*stored);
    if (!place) return place.error();
    return std::optional<WindowPlace>(*place);
  }();
  if (!read) {
    const std::string text = read.error().chain();
    ulvo_base::log::error(kLogTarget, "settings: the window place is unreadable: {}", text);
    cx.update_global<Current>([&](Current& current, ulvo_gui::App&) { current.app_unreadable["window"] = text; });
    return std::nullopt;
  }
  if (!*read) return std::nullopt;
  const std::optional<ulvo_gui::Bounds> area = work_area_under(**read, cx);
  // Happens, for example, when the display the window was on has been disconnected.
  if (!area) return std::nullopt;
  const WindowPlace fitted = fit_window_place(**read, *area, minimum);
  if (fitted != **read) {
    ulvo_base::log::info(kLogTarget, "settings: the window place is fitted to its display: {}x{} at {}, {}", fitted.width,
                         fitted.height, fitted.x, fitted.y);
  }
  return fitted;
}

// For the maximized and fullscreen states the rectangle is handed over as well, as the bounds to
// restore to.
ulvo_gui::WindowBounds place_bounds(const WindowPlace& place) {
  const ulvo_gui::Bounds rect{{place.x, place.y}, {place.width, place.height}};
  switch (place.mode) {
    case Mode::Maximized: return ulvo_gui::restorable(ulvo_gui::WindowBounds::State::Maximized, rect);
    case Mode::Fullscreen: return ulvo_gui::restorable(ulvo_gui::WindowBounds::State::Fullscreen, rect);
    case Mode::Windowed: break;
  }
  return ulvo_gui::WindowBounds::at(rect);
}

void save_window_place_at_quit(Frame& frame) {
  // Nothing to do if the window never changed its bounds or the latest change is already on disk.
  // Otherwise a delayed save is still waiting, still running or has failed, and the place is
  // written now.
  if (!frame.place || frame.revision == frame.saved_revision) return;
  if (auto saved = write_place(frame.app, *frame.place); !saved) {
    ulvo_base::log::error(kLogTarget, "settings: the window place is not saved at quit: {}", saved.error().chain());
    return;
  }
  frame.saved_revision = frame.revision;
}

ulvo_gui::Subscription register_frame_quit_hook(ulvo_gui::App& cx, ulvo_gui::WeakEntity<Frame> frame) {
  // The write happens inside the quit, so the place is on disk before the process ends.
  return cx.on_quit([frame](ulvo_gui::App& app) {
    // Calls the blocking write directly, because a background task might not finish before the
    // process ends. A frame that is already gone is skipped.
    frame.update(app, [](Frame& state, ulvo_gui::Context<Frame>&) { save_window_place_at_quit(state); });
  });
}

void track_window_place(App app, ulvo_gui::Window& window, ulvo_gui::App& cx) {
  auto frame = cx.new_entity<Frame>(Frame{0, 0, std::nullopt, app});
  auto weak = frame.downgrade();
  register_frame_quit_hook(cx, weak).detach();
  ulvo_gui::observe_window_bounds(window, [weak](ulvo_gui::Window& moved, ulvo_gui::App& owner) {
    window_moved(weak, moved, owner);
  }).detach();
  // The handlers above hold only weak handles, so this strong one keeps the frame alive once the
  // function returns. Without it they would find no frame, and no place would be saved.
  cx.update_default_global<Frames>([&](Frames& frames, ulvo_gui::App&) { frames.frames.push_back(std::move(frame)); });
}

}  // namespace ulvo_ui::settings::frame
