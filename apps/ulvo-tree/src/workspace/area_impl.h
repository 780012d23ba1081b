#pragma once
// The members of `Area`, for the one file that instantiates it for every record (tree.cpp); it
// needs each record's definition.

#include <memory>
#include <utility>

#include "apps/ulvo-tree/src/workspace/area.h"

namespace ulvo_tree::tree {

template <class T>
Area<T>::Area() : held_(std::make_unique<T>()) {}

// The moved-from box holds nothing; its owner is only ever assigned to or destroyed after.
template <class T>
Area<T>::Area(Area&& other) noexcept : held_(std::move(other.held_)) {}

template <class T>
Area<T>& Area<T>::operator=(Area&& other) noexcept {
  held_ = std::move(other.held_);
  return *this;
}

template <class T>
Area<T>::~Area() = default;

}  // namespace ulvo_tree::tree
