#pragma once
// One area's record of an open repository or of the workspace (its history, its commit draft,
// its refs, …) held behind a pointer, so that `OpenRepo` and `Ruvo` name the record without its
// definition: a file includes only the area headers it reads, and a change of one area's record
// recompiles that area's files. It always holds a record, moves with its owner, is never copied,
// and a const owner reaches its record as const.
//
//   Area<HistoryState> history;           // in OpenRepo, where HistoryState is only declared
//   repo.history->history_loading = true; // where history_records.h is included
//
// Its members are defined in area_impl.h, and instantiated for each record in tree.cpp.

#include <memory>

namespace ulvo_tree::tree {

template <class T>
class Area {
 public:
  Area();
  Area(Area&& other) noexcept;
  Area& operator=(Area&& other) noexcept;
  ~Area();

  T* operator->() { return held_.get(); }
  const T* operator->() const { return held_.get(); }
  T& operator*() { return *held_; }
  const T& operator*() const { return *held_; }

 private:
  std::unique_ptr<T> held_;
};

}  // namespace ulvo_tree::tree
