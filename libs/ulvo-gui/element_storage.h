#pragma once
// Storage for the objects of an element tree. A frame makes thousands of mid-size objects (divs,
// their interactivity, texts, components) and drops the last frame's as many, all of one handful
// of sizes; the general-purpose heap takes its slow paths for such churn (its per-size caches
// hold a few blocks, larger ones are coalesced and sorted again on every frame). Freed blocks
// are kept here by size and handed to the next frame's objects of that size instead.
//
// Blocks are kept per thread; a block freed on another thread than the one that made it joins
// that thread's store. Under the address sanitizer every block goes to the heap, so that a use
// after free is still caught.

#include <cstddef>

namespace ulvo_gui::element_storage {

// `size` bytes, aligned for any object of the default alignment.
void* allocate(std::size_t size);
// Takes back a block from `allocate` of the same `size`.
void release(void* block, std::size_t size) noexcept;

}  // namespace ulvo_gui::element_storage

namespace ulvo_gui {

// A base whose class-level new and delete use the element storage (derived classes included:
// the deleting destructor passes the derived size).
struct ElementStorage {
  static void* operator new(std::size_t size) { return element_storage::allocate(size); }
  static void operator delete(void* block, std::size_t size) noexcept { element_storage::release(block, size); }
};

}  // namespace ulvo_gui
