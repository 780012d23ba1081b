#pragma once
// Captures the records written through the process log facade while it lives, and puts the
// logger that was in place back afterwards.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "libs/ulvo-base/log.h"

namespace ulvo_test {

struct CapturedRecord {
  ulvo_base::log::Level level;
  std::string target;
  std::string message;
};

class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<Sink>()) { before_ = ulvo_base::log::swap_logger(sink_); }
  ~LogCapture() { ulvo_base::log::swap_logger(before_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<CapturedRecord> records() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->records;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& record : records()) out.push_back(record.message);
    return out;
  }
  // The messages at `minimum` or above, in order: without the debug lines that frames write.
  std::vector<std::string> messages_at_least(ulvo_base::log::Level minimum) const {
    std::vector<std::string> out;
    for (const auto& record : records()) {
      if (record.level <= minimum) out.push_back(record.message);
    }
    return out;
  }
  // The messages one module logged, in order.
  std::vector<std::string> messages(std::string_view target) const {
    std::vector<std::string> out;
    for (const auto& record : records()) {
      if (record.target == target) out.push_back(record.message);
    }
    return out;
  }

 private:
  struct Sink : ulvo_base::log::Logger {
    bool enabled(ulvo_base::log::Level, std::string_view) const override { return true; }
    void write(const ulvo_base::log::Record& record) override {
      std::lock_guard lock(mutex);
      records.push_back({record.level, std::string(record.target), std::string(record.message)});
    }
    mutable std::mutex mutex;
    std::vector<CapturedRecord> records;
  };
  std::shared_ptr<Sink> sink_;
  std::shared_ptr<ulvo_base::log::Logger> before_;
};

}  // namespace ulvo_test
