#pragma once
// A picture in a box the caller styles (size, corner radius, …), with placeholders that copy its
// corner radii: an "image" icon while there is no source, a pulsing box while it loads and an
// "image-off" icon when it cannot be loaded.
//
//   Image("avatar").source(ulvo_gui::ImageSource::from_asset("images/team.png")).size(rems(2)).rounded_full()

#include <optional>
#include <utility>

#include "components/src/component.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/image.h"

namespace ulvo_components::primitives::image {

class Image : public component::Component<Image>, public ulvo_gui::Styled<Image> {
 public:
  explicit Image(ulvo_gui::ElementId id) : id_(id) {}

  Image source(ulvo_gui::ImageSource source) && {
    source_ = std::move(source);
    return std::move(*this);
  }
  ulvo_gui::Style& style() { return container_.style(); }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::Div container_;
  std::optional<ulvo_gui::ImageSource> source_;
  ulvo_gui::ElementId id_;
};

// The loading pulse's opacity at phase t of its 1.6 s cycle, 0.55 to 1.
float loading_pulse(float t);

}  // namespace ulvo_components::primitives::image
