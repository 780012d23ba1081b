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
#include <new>

namespace ulvo_gui::element_storage {

// `size` bytes, aligned for any object of the default alignment.
void* allocate(std::size_t size);
// Takes back a block from `allocate` of the same `size`.
void release(void* block, std::size_t size) noexcept;

// An allocator over the storage, for shared blocks of the same churn (`std::allocate_shared`).
template <class T>
struct Allocator {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "the storage keeps blocks of the default alignment");
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(element_storage::allocate(n * sizeof(T))); }
  void deallocate(T* block, std::size_t n) noexcept { element_storage::release(block, n * sizeof(T)); }
  template <class U>
  bool operator==(const Allocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace ulvo_gui::element_storage

namespace ulvo_gui {

// A base whose class-level new and delete use the element storage (derived classes included:
// the deleting destructor passes the derived size).
struct ElementStorage {
  static void* operator new(std::size_t size) { return element_storage::allocate(size); }
  static void operator delete(void* block, std::size_t size) noexcept { element_storage::release(block, size); }
  // Over-aligned objects would find the forms above and come out misaligned: they go to the heap.
  static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
  static void operator delete(void* block, std::size_t size, std::align_val_t align) noexcept {
    ::operator delete(block, size, align);
  }
};

}  // namespace ulvo_gui
