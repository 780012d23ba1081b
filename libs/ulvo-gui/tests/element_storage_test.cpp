/*
 * Checks the allocator behind ElementStorage: blocks come out aligned and distinct, a released
 * block is reused for the next request of its size, and each release names the size the block was
 * allocated with. Types deriving from ElementStorage are then created and deleted as ordinary
 * objects, and the last test releases blocks on a thread other than the one that allocated them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "libs/ulvo-gui/element_storage.h"

namespace ulvo_gui {
namespace {

bool aligned(const void* block, std::size_t alignment) {
  return reinterpret_cast<std::uintptr_t>(block) % alignment == 0;
}

TEST(ElementStorageTest, BlocksOfEverySizeAreAlignedWritableAndDistinct) {
  // Both sides of the size classes' steps, the largest kept size and past it.
  const std::size_t sizes[] = {1, 15, 16, 17, 664, 2176, 4096, 4097, 100000};
  std::vector<std::pair<void*, std::size_t>> blocks;
  for (std::size_t size : sizes) {
    // Three blocks of each size stay allocated at once, so the pairwise comparison below (27
    // blocks, 351 pairs) would find one handed out twice.
    for (int i = 0; i < 3; ++i) {
      void* block = element_storage::allocate(size);
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(aligned(block, __STDCPP_DEFAULT_NEW_ALIGNMENT__)) << size;
      std::memset(block, 0xab, size);
      blocks.push_back({block, size});
    }
  }
  for (std::size_t i = 0; i < blocks.size(); ++i)
    for (std::size_t j = i + 1; j < blocks.size(); ++j) EXPECT_NE(blocks[i].first, blocks[j].first);
  for (auto [block, size] : blocks) element_storage::release(block, size);
  element_storage::release(nullptr, 16);  // like delete of a null pointer
}

TEST(ElementStorageTest, AReleasedBlockServesTheNextObjectOfItsSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under the address sanitizer every block goes back to the heap";
#else
  void* first = element_storage::allocate(600);
  element_storage::release(first, 600);
  void* again = element_storage::allocate(600);
  EXPECT_EQ(again, first);
  // `again` is still held, so its block cannot be reused and the store must give another.
  void* other = element_storage::allocate(600);
  EXPECT_NE(other, first);
  element_storage::release(again, 600);
  element_storage::release(other, 600);
#endif
}

// The virtual destructor matters: deleting a Larger through a Base pointer then hands a sized
// deallocation function Larger's size, so the block goes back under the size it was allocated
// with.
struct Base : ElementStorage {
  virtual ~Base() = default;
  int base = 1;
};
struct Larger : Base {
  char payload[900] = {};
};
struct alignas(64) OverAligned : ElementStorage {
  char bytes[64] = {};
};

TEST(ElementStorageTest, ObjectsAreDeletedWithTheirOwnSizeAndOverAlignedOnesStayAligned) {
  std::vector<std::unique_ptr<Base>> objects;
  for (int i = 0; i < 4; ++i) {
    objects.push_back(std::make_unique<Base>());
    objects.push_back(std::make_unique<Larger>());
  }
  objects.clear();
  // The blocks of the larger objects are not handed out for the smaller ones' size.
  auto larger = std::make_unique<Larger>();
  // Filling all 900 bytes would run past a block of Base's size if one had been handed out here.
  std::memset(larger->payload, 1, sizeof(larger->payload));
  auto small = std::make_unique<Base>();
  EXPECT_EQ(small->base, 1);

  auto over = std::make_unique<OverAligned>();
  EXPECT_TRUE(aligned(over.get(), 64));
}

TEST(ElementStorageTest, ABlockMadeOnOneThreadCanBeReleasedOnAnother) {
  std::vector<void*> blocks;
  for (int i = 0; i < 16; ++i) blocks.push_back(element_storage::allocate(256));
  std::thread other([&] {
    for (void* block : blocks) element_storage::release(block, 256);
    // The other thread's store serves its own next block of that size.
    void* mine = element_storage::allocate(256);
    std::memset(mine, 0, 256);
    element_storage::release(mine, 256);
  });
  // The join orders the other thread's releases before the allocation below.
  other.join();
  void* here = element_storage::allocate(256);
  std::memset(here, 0, 256);
  element_storage::release(here, 256);
}

}  // namespace
}  // namespace ulvo_gui
