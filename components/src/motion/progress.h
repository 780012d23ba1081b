#pragma once
// A thin progress bar: determinate bars glide to each new value (optionally in equal segments
// that fill one after another, with a lighter second fill under the value); without a value
// a segment sweeps across the track.
//
//   ProgressBar("update-progress", 0.42f)        ProgressBar("loading", std::nullopt)

#include <cstdint>
#include <optional>

#include "components/src/component.h"

namespace ulvo_components::motion::progress {

// The glide of one determinate bar, kept under (id, "glide").
struct Glide {
  std::uint64_t generation = 0;  // +1 per change of value
  float from = 0;
  float to = 0;
};

class ProgressBar : public component::Component<ProgressBar> {
 public:
  // A value outside 0..=1 stops the program; none means indeterminate.
  ProgressBar(ulvo_gui::ElementId id, std::optional<float> value);

  // Drawn under the value in a lighter fill (what is buffered, for example).
  ProgressBar secondary(float value) && {
    secondary_ = value;
    return std::move(*this);
  }
  ProgressBar segments(std::size_t count) && {
    segments_ = count;
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::AnyElement determinate(float value, ulvo_gui::Window& window, ulvo_gui::App& app);
  ulvo_gui::AnyElement indeterminate(ulvo_gui::App& app);

  std::optional<float> value_;
  std::optional<float> secondary_;
  ulvo_gui::ElementId id_;
  std::size_t segments_ = 1;
};

// The fraction of segment `index` (of `count`) that a bar at `value` fills, 0..1.
float segment_fill(float value, std::size_t count, std::size_t index);

}  // namespace ulvo_components::motion::progress
