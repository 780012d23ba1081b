#pragma once
// Blocking work spread over a few threads: the calls of one loop, each index taken by the next
// thread that is free, the caller's own thread among them.
//
//   ulvo_base::for_each_index(files.size(), 8, [&](std::size_t i) { states[i] = read(files[i]); });

#include <cstddef>
#include <functional>

namespace ulvo_base {

// Calls `fn(i)` once for every i below `count`, on at most `threads` threads, and returns when
// every call has returned. When no further thread can be started, fewer do the work.
void for_each_index(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& fn);

// The threads a loop of `count` calls is given: as many as the machine has processors, at most
// `most`, and no more than one for every `per_thread` calls (at least one).
std::size_t threads_for(std::size_t count, std::size_t most, std::size_t per_thread);

}  // namespace ulvo_base
