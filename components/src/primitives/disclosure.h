#pragma once
// The chevron in front of an expandable row: it points right when closed and down when open,
// and turns between the two over 120 ms when the open state changes. Shown for the first time it
// stands still in its state.
//
//   Disclosure(ElementId("fold", line), folded == false).size(0)

#include <cstdint>
#include <optional>

#include "components/src/component.h"
#include "libs/ulvo-gui/color.h"
#include "libs/ulvo-gui/element_id.h"

namespace ulvo_components::primitives::disclosure {

class Disclosure : public component::Component<Disclosure> {
 public:
  Disclosure(ulvo_gui::ElementId id, bool open) : id_(id), open_(open) {}

  // Default: the palette's `fg_subtle`.
  Disclosure color(ulvo_gui::Hsla color) && {
    color_ = color;
    return std::move(*this);
  }
  // An icon size index (0 to 5: 12 to 32 px); default 1.
  Disclosure size(std::uint8_t size) && {
    size_ = size;
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  std::optional<ulvo_gui::Hsla> color_;
  bool open_;
  std::uint8_t size_ = 1;
};

}  // namespace ulvo_components::primitives::disclosure
