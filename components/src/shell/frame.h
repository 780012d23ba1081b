#pragma once
// The frame of a window that draws its own decorations: a transparent resize band on every edge
// the window system has not tiled, resize cursors over the band, an interactive resize when the
// band is pressed, and a rounded, bordered, shadowed panel holding the window's content. Without
// a compositor the panel fills the window, square and without shadow, and the band lies over its
// edges. Where the window system draws the decorations it is a plain full-size box.
//
//   ResizeBorder().child(std::move(title_bar)).child(std::move(page))

#include <utility>
#include <vector>

#include "components/src/component.h"

namespace ulvo_components::shell::frame {

// The band's width in rems (10 px at a 16 px rem).
inline constexpr float kBandRems = 0.625f;

class ResizeBorder : public component::Component<ResizeBorder> {
 public:
  template <class E>
  ResizeBorder child(E&& element) && {
    children_.push_back(ulvo_gui::into_any(std::forward<E>(element)));
    return std::move(*this);
  }
  // The panel gets no background and no shadow (its border and corners stay).
  ResizeBorder bare(bool bare = true) && {
    bare_ = bare;
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  std::vector<ulvo_gui::AnyElement> children_;
  bool bare_ = false;
};

}  // namespace ulvo_components::shell::frame
