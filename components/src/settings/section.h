#pragma once
// The page structure that the suite's settings windows share: a `SettingsLayout` with the list
// of sections on the left and the open section on the right (wrapping below the list when the
// window is narrower than both columns need), `SettingsSection` blocks with a title, an
// optional description and rows, and `SettingsRow` lines that pair a label with a control. The
// layout neither stores settings nor opens sections itself: the owner re-renders with the new
// open id and its content.
//
//   settings_layout_new("settings", {{"General", "general", IconName::Settings}}, open, on_open)
//       .content(settings_section_child(SettingsSection{{}, "Appearance", {}}, SettingsRow{"Theme", {}, selector}))

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "components/src/component.h"
#include "components/src/primitives/icon.h"
#include "libs/ulvo-gui/element.h"

namespace ulvo_components::settings::section {

using primitives::icon::IconName;

struct SectionEntry {
  std::string id;  // the key by which the section is opened
  std::string label;
  IconName icon = IconName::None;
};

using OpenFn = std::function<void(const std::string&, ulvo_gui::Window&, ulvo_gui::App&)>;
using OpenCallback = std::shared_ptr<const OpenFn>;

class SettingsLayout : public component::Component<SettingsLayout> {
 public:
  SettingsLayout(std::vector<SectionEntry> sections, ulvo_gui::ElementId id, std::string open, OpenCallback on_open)
      : sections_(std::move(sections)), id_(id), open_(std::move(open)), on_open_(std::move(on_open)) {}

  // The open section's element, beside the list.
  template <class E>
  SettingsLayout content(E&& element) && {
    content_ = ulvo_gui::into_any(std::forward<E>(element));
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  std::vector<SectionEntry> sections_;
  ulvo_gui::ElementId id_;
  std::string open_;
  OpenCallback on_open_;
  ulvo_gui::AnyElement content_;
};

// A layout of the sections given as (label, id, icon), in order, with `open` open. An open id
// that no section has is logged and the layout is built all the same, with none open.
SettingsLayout settings_layout_new(ulvo_gui::ElementId id,
                                   const std::vector<std::tuple<std::string, std::string, IconName>>& sections,
                                   std::string open, OpenFn on_open);

class SettingsSection : public component::Component<SettingsSection> {
 public:
  SettingsSection(std::vector<ulvo_gui::AnyElement> rows, std::string title, std::optional<std::string> description)
      : rows(std::move(rows)), title(std::move(title)), description(std::move(description)) {}

  std::vector<ulvo_gui::AnyElement> rows;
  std::string title;
  std::optional<std::string> description;

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;
};

// Appends a row (or any other element) to the section.
template <class E>
SettingsSection settings_section_child(SettingsSection section, E&& child) {
  section.rows.push_back(ulvo_gui::into_any(std::forward<E>(child)));
  return section;
}

class SettingsRow : public component::Component<SettingsRow> {
 public:
  SettingsRow(std::string title, std::optional<std::string> description, ulvo_gui::AnyElement control = {})
      : title(std::move(title)), description(std::move(description)), control(std::move(control)) {}

  std::string title;
  std::optional<std::string> description;
  ulvo_gui::AnyElement control;  // empty: the title (and description) alone

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;
};

}  // namespace ulvo_components::settings::section
