/*
 * Checks that chained setters on a component each change one field and keep what earlier calls in
 * the chain stored, the id from the base class included.
 */
#include "components/src/component.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "libs/ulvo-gui/div.h"

namespace ulvo_components::component {
namespace {

// A component with two chained setters written as every component writes them.
class Probe : public Component<Probe> {
 public:
  Probe label(std::string text) && { return set(label_, std::move(text)); }
  Probe count(int count) && { return set(count_, count); }

  const std::string& shown_label() const { return label_; }
  int shown_count() const { return count_; }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window&, ulvo_gui::App&) override { return ulvo_gui::AnyElement(ulvo_gui::div()); }

 private:
  std::string label_;
  int count_ = 0;
};

TEST(ComponentSet, EachSetterStoresItsFieldAndHandsOnWhatTheChainSetBefore) {
  // The repeated label shows that a later call replaces the earlier value, while the id set first
  // must survive the three setters that follow it.
  Probe probe = Probe().id(ulvo_gui::ElementId("probe")).label("first").count(2).label("second");
  EXPECT_EQ(probe.shown_label(), "second");
  EXPECT_EQ(probe.shown_count(), 2);
  EXPECT_EQ(probe.id(), std::optional(ulvo_gui::ElementId("probe")));
}

}  // namespace
}  // namespace ulvo_components::component
