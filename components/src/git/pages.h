#pragma once
// An append-only list kept as read-only pages shared by reference count. A history read page by
// page grows by one page at a time, and the views rebuilt on every frame each take a copy of the
// list: a copy or an append copies page handles, never the items.
//
//   PagedList<CommitEntry> commits;
//   commits.append(std::move(first_page));
//   const CommitEntry& newest = commits[0];

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "libs/ulvo-base/panic.h"

namespace ulvo_components::git::pages {

template <class T>
class PagedList {
 public:
  PagedList() = default;
  explicit PagedList(std::vector<T> items) { append(std::move(items)); }

  // The items become one page after the others; an empty page adds nothing.
  void append(std::vector<T> items) {
    if (items.empty()) return;
    const std::size_t count = items.size();
    pages_.push_back({size_, std::make_shared<const std::vector<T>>(std::move(items))});
    size_ += count;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t page_count() const { return pages_.size(); }

  const T& operator[](std::size_t index) const {
    if (index >= size_) ulvo_base::fatal("a paged list read past its end");
    // The last page whose first item is at or before the index.
    auto page = std::upper_bound(pages_.begin(), pages_.end(), index,
                                 [](std::size_t i, const Page& p) { return i < p.start; });
    --page;
    return (*page->items)[index - page->start];
  }

 private:
  struct Page {
    std::size_t start = 0;  // the index of its first item in the whole list
    std::shared_ptr<const std::vector<T>> items;
  };
  std::vector<Page> pages_;
  std::size_t size_ = 0;
};

}  // namespace ulvo_components::git::pages
