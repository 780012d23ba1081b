/*
 * Hands out a loop's indices through one shared atomic counter, and works out how many threads
 * suit a loop.
 */
#include "libs/ulvo-base/parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace ulvo_base {

void for_each_index(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& fn) {
  std::atomic<std::size_t> next{0};
  auto take = [&] {
    for (std::size_t at = next++; at < count; at = next++) fn(at);
  };
  std::vector<std::thread> helpers;
  // Counts from 1 because the caller works too: 8 threads for 3 calls start two helpers.
  for (std::size_t i = 1; i < std::min(threads, count); ++i) {
    try {
      helpers.emplace_back(take);
    } catch (const std::system_error&) {
      break;  // the threads that stand take the rest
    }
  }
  take();
  for (auto& helper : helpers) helper.join();
}

std::size_t threads_for(std::size_t count, std::size_t most, std::size_t per_thread) {
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  // With 8 processors, most 4 and per_thread 30, 100 calls get 3 threads; 20 calls give 0, raised
  // to 1.
  return std::max<std::size_t>(1, std::min({processors, most, count / std::max<std::size_t>(per_thread, 1)}));
}

}  // namespace ulvo_base
