/*
 * Keeps the known action types in one list sorted by unique name, so that an action can be built
 * from its name and a JSON value. Declarations gather in a program-wide list first; a registry
 * copies them from there and sorts them as it takes them in. Lookup by name is a binary search,
 * lookup by type a scan.
 */
#include "libs/ulvo-gui/action.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_gui {

std::vector<ActionDeclaration>& declared_actions() {
  // Filled by static constructors, so it must exist before the first of them runs.
  static std::vector<ActionDeclaration> declarations;
  return declarations;
}

void ActionRegistry::register_declared() {
  for (const auto& declaration : declared_actions()) add(declaration);
}

void ActionRegistry::add(const ActionDeclaration& declaration) {
  // The first entry not less than the name is both where a duplicate would stand and where a new
  // entry keeps the order.
  auto at = std::lower_bound(by_name_.begin(), by_name_.end(), declaration.name,
                             [](const ActionDeclaration& d, std::string_view n) { return d.name < n; });
  if (at != by_name_.end() && at->name == declaration.name) {
    if (at->type == declaration.type) return;  // the same declaration seen twice
    ulvo_base::fatal(fmt::format("two action types are named {}", declaration.name));
  }
  by_name_.insert(at, declaration);
}

const ActionDeclaration* ActionRegistry::find(std::string_view name) const {
  auto at = std::lower_bound(by_name_.begin(), by_name_.end(), name,
                             [](const ActionDeclaration& d, std::string_view n) { return d.name < n; });
  // The search may stop at a greater name or the end, so equality is checked too. The pointer goes
  // stale when a later add moves the entries.
  return at != by_name_.end() && at->name == name ? &*at : nullptr;
}

ulvo_base::Result<std::unique_ptr<Action>> ActionRegistry::build(
    std::string_view name, const nlohmann::ordered_json& value) const {
  const ActionDeclaration* declaration = find(name);
  if (!declaration)
    return ulvo_base::Error(ulvo_base::ErrorKind::NotFound,
                            fmt::format("no action is named {}", ulvo_base::quoted(name)));
  return declaration->build(value);
}

bool ActionRegistry::contains(std::string_view name) const { return find(name) != nullptr; }

std::string_view ActionRegistry::name_of(std::type_index type) const {
  // The order is by name, which does not help a search by type.
  for (const auto& declaration : by_name_)
    if (declaration.type == type) return declaration.name;
  return {};
}

std::vector<std::string_view> ActionRegistry::names() const {
  std::vector<std::string_view> names;
  names.reserve(by_name_.size());
  for (const auto& declaration : by_name_) names.push_back(declaration.name);
  return names;
}

}  // namespace ulvo_gui
