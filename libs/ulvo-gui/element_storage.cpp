#include "libs/ulvo-gui/element_storage.h"

#include <array>
#include <new>
#include <utility>

namespace ulvo_gui::element_storage {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

// Sizes are kept in steps of 16 bytes up to 4 KiB; larger blocks always go to the heap.
constexpr std::size_t kStep = 16;
constexpr std::size_t kClasses = 256;
// What one thread keeps at most; past it, freed blocks go back to the heap (a one-off huge
// frame does not pin its memory for good).
constexpr std::size_t kMaxKeptBytes = std::size_t{256} << 20;

struct FreeBlock {
  FreeBlock* next;
};

// Trivially destructible, so that it stays usable while a thread's other objects are destroyed.
struct Store {
  std::array<FreeBlock*, kClasses> free{};
  std::size_t kept_bytes = 0;
  bool closed = false;  // the thread is ending: blocks go to the heap
};

thread_local Store tls_store;

// Hands the kept blocks back to the heap when the thread ends.
struct Closer {
  ~Closer() {
    tls_store.closed = true;
    for (FreeBlock*& head : tls_store.free) {
      while (head) ::operator delete(std::exchange(head, head->next));
    }
    tls_store.kept_bytes = 0;
  }
};

// The thread's store, or null once the thread is ending.
Store* store() {
  thread_local Closer closer;
  (void)closer;
  return tls_store.closed ? nullptr : &tls_store;
}

// The size class of `size`, or kClasses when it is too large to keep.
std::size_t size_class(std::size_t size) {
  std::size_t index = size == 0 ? 0 : (size - 1) / kStep;
  return index < kClasses ? index : kClasses;
}

}  // namespace

void* allocate(std::size_t size) {
  std::size_t index = size_class(size);
  if (!kPooled || index == kClasses) return ::operator new(size);
  Store* s = store();
  if (s == nullptr) return ::operator new(size);
  if (FreeBlock* block = s->free[index]) {
    s->free[index] = block->next;
    // The next block of this size is read when it is handed out, and written by its object:
    // fetched now, while this one is being filled, its miss overlaps this object's work.
    if (block->next) __builtin_prefetch(block->next, 1);
    s->kept_bytes -= (index + 1) * kStep;
    return block;
  }
  return ::operator new((index + 1) * kStep);
}

void release(void* block, std::size_t size) noexcept {
  if (!block) return;
  std::size_t index = size_class(size);
  if (!kPooled || index == kClasses) return ::operator delete(block);
  Store* s = store();
  std::size_t bytes = (index + 1) * kStep;
  if (s == nullptr || s->kept_bytes + bytes > kMaxKeptBytes) return ::operator delete(block);
  auto* free = static_cast<FreeBlock*>(block);
  free->next = s->free[index];
  s->free[index] = free;
  s->kept_bytes += bytes;
}

}  // namespace ulvo_gui::element_storage
