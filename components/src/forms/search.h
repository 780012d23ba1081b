#pragma once
// `SearchInput`: a text field for search queries that offers the owner's recent queries. While
// the field has focus and is empty, the recent queries open in a list under (or above) it;
// picking one puts it into the field and hands it to the owner. The owner keeps the queries
// (their number, order and duplicates) and passes them on every render; the list has no state
// of its own, no keyboard cursor and no Escape: the keys stay with the text field.
//
//   SearchInput("tree-search", query_input).recent(recent_queries).size(0)
//       .on_pick([](const std::string& query, ulvo_gui::Window&, ulvo_gui::App& app) { … })

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "components/src/component.h"
#include "components/src/forms/text.h"

namespace ulvo_components::forms::search {

// Receives the picked query, the window and the app.
using QueryCallback = std::shared_ptr<const std::function<void(const std::string&, ulvo_gui::Window&, ulvo_gui::App&)>>;

class SearchInput : public component::Component<SearchInput> {
 public:
  SearchInput(ulvo_gui::ElementId id, ulvo_gui::Entity<text::TextInput> input) : id_(id), input_(std::move(input)) {}

  // In display order.
  SearchInput recent(std::vector<std::string> queries) && {
    recent_ = std::move(queries);
    return std::move(*this);
  }
  // Replaces an earlier callback.
  template <class F>
  SearchInput on_pick(F fn) && {
    on_pick_ = std::make_shared<const std::function<void(const std::string&, ulvo_gui::Window&, ulvo_gui::App&)>>(
        std::move(fn));
    return std::move(*this);
  }
  // The field's size step: 0, 1 (the default) or 2.
  SearchInput size(std::uint8_t size) && {
    size_ = size;
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  std::vector<std::string> recent_;
  ulvo_gui::ElementId id_;
  ulvo_gui::Entity<text::TextInput> input_;
  QueryCallback on_pick_;
  std::uint8_t size_ = 1;
};

// The list's pick of `query`: logged, put into the field, then handed to `on_pick`.
void pick_recent(const std::string& query, const ulvo_gui::Entity<text::TextInput>& input, const QueryCallback& on_pick,
                 ulvo_gui::Window& window, ulvo_gui::App& app);

}  // namespace ulvo_components::forms::search
