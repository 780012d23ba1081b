#pragma once
// A background read's state, owned by the code that reads it: not asked for yet, running, its
// result, or why it failed.
//
//   ReadState<status::WorkStatus> status = Reading{};
//   if (!requested(repo.status)) …

#include <optional>
#include <string>
#include <variant>

namespace ulvo_tree::tree {

struct NotRead {};
struct Reading {};
struct ReadFailed {
  std::string error;
};
template <class T>
using ReadState = std::variant<NotRead, Reading, T, ReadFailed>;

template <class T>
bool requested(const ReadState<T>& state) {
  return !std::holds_alternative<NotRead>(state);
}
// A state that holds nothing until its first read is stored (the places).
template <class T>
bool requested(const std::optional<T>& state) {
  return state.has_value();
}

}  // namespace ulvo_tree::tree
