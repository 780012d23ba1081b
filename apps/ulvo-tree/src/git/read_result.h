#pragma once
// What a read hands on to the one who shows it: the value, or the text of the failure that
// stopped it, already worded for the user.
//
//   ReadResult<std::vector<network::Remote>> remotes = std::string("git remote did not answer");

#include <string>
#include <variant>

namespace ulvo_tree {

template <class T>
using ReadResult = std::variant<T, std::string>;

}  // namespace ulvo_tree
