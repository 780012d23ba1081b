#pragma once
// Captures the records of the process log while it lives, so that a test can read what was
// logged; the logger before it comes back when it is dropped.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "libs/ulvo-base/log.h"

namespace ulvo_test {

struct LoggedRecord {
  ulvo_base::log::Level level;
  std::string target;
  std::string message;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LoggedRecord> records() const;
  // The messages of one target, in order.
  std::vector<std::string> messages(const std::string& target) const;

 private:
  class Sink;
  std::shared_ptr<Sink> sink_;
  std::shared_ptr<ulvo_base::log::Logger> previous_;
};

}  // namespace ulvo_test
