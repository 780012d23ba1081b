#pragma once
// The strip that offers a new version of the app: a download icon, one line of text, the buttons
// of the update's stage, a close button, and while the package downloads a thin progress bar
// along its bottom edge. It keeps nothing: the suite's update code builds it every frame from its
// own download state.
//
//   UpdateBanner(UpdateBannerStage::downloading(0.4f), "update-banner", "2.1.0").on_dismiss(later)

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/src/buttons/button.h"
#include "components/src/component.h"

namespace ulvo_components::shell::update {

using buttons::button::Button;
using buttons::button::ButtonSize;

struct UpdateBannerStage {
  enum class Tag : std::uint32_t { Available = 0, Downloading = 1, Ready = 2 };
  Tag tag = Tag::Available;
  float fraction = 0;  // done so far, 0 to 1; Downloading only

  static UpdateBannerStage available() { return {Tag::Available, 0}; }
  static UpdateBannerStage downloading(float fraction) { return {Tag::Downloading, fraction}; }
  static UpdateBannerStage ready() { return {Tag::Ready, 0}; }
};

using ClickFn = std::shared_ptr<const buttons::button::ClickFn>;

class UpdateBanner : public component::Component<UpdateBanner> {
 public:
  UpdateBanner(UpdateBannerStage stage, ulvo_gui::ElementId id, std::string version)
      : stage_(stage), id_(id), version_(std::make_shared<const std::string>(std::move(version))) {}

  template <class F>
  UpdateBanner on_download(F fn) && {
    on_download_ = box(std::move(fn));
    return std::move(*this);
  }
  template <class F>
  UpdateBanner on_restart(F fn) && {
    on_restart_ = box(std::move(fn));
    return std::move(*this);
  }
  // The Later button and the close button; without it there is no close button and Later is
  // dimmed.
  template <class F>
  UpdateBanner on_dismiss(F fn) && {
    on_dismiss_ = box(std::move(fn));
    return std::move(*this);
  }

  std::optional<ulvo_gui::ElementId> id() const override { return id_; }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  template <class F>
  static ClickFn box(F fn) {
    return std::make_shared<const buttons::button::ClickFn>(std::move(fn));
  }

  UpdateBannerStage stage_;
  ulvo_gui::ElementId id_;
  std::shared_ptr<const std::string> version_;
  ClickFn on_download_, on_restart_, on_dismiss_;
};

// The step that sets the banner's dismiss callback, dropping an earlier one.
template <class F>
UpdateBanner update_banner_handler(UpdateBanner banner, F fn) {
  return std::move(banner).on_dismiss(std::move(fn));
}

// Later, then Download (Available) or Restart (Ready); a button whose callback is missing is
// built unavailable.
std::vector<Button> update_banner_buttons(UpdateBannerStage stage, const ClickFn& on_download,
                                          const ClickFn& on_restart, const ClickFn& on_dismiss, ButtonSize size,
                                          ulvo_gui::App& app);

// The banner's line of text at `stage`, in the app's locale.
std::string update_banner_message(UpdateBannerStage stage, const std::string& version, ulvo_gui::App& app);

// A download fraction the progress bar can take: clamped to 0..1, and 0 for not a number
// (counts can pass the total, and a total of 0 gives no number at all).
float update_banner_fraction(float fraction);

}  // namespace ulvo_components::shell::update
