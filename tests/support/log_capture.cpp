/*
 * Keeps log records in memory by swapping its own sink in as the process logger for as long as the
 * capture lives. The logger that the swap returns is held and put back by the destructor, so
 * nested captures have to end in the reverse order of their creation.
 */
#include "tests/support/log_capture.h"

namespace ulvo_test {

class LogCapture::Sink : public ulvo_base::log::Logger {
 public:
  bool enabled(ulvo_base::log::Level, std::string_view) const override { return true; }
  void write(const ulvo_base::log::Record& record) override {
    std::lock_guard lock(mutex_);
    // Target and message become strings of their own, so the stored record does not lean on the
    // writer's buffers.
    records_.push_back({record.level, std::string(record.target), std::string(record.message)});
  }
  std::vector<LoggedRecord> records() const {
    // The copy is made under the lock, so callers can go through it while other threads keep
    // logging.
    std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<LoggedRecord> records_;
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) { previous_ = ulvo_base::log::swap_logger(sink_); }

LogCapture::~LogCapture() { ulvo_base::log::swap_logger(previous_); }

std::vector<LoggedRecord> LogCapture::records() const { return sink_->records(); }

std::vector<std::string> LogCapture::messages(const std::string& target) const {
  std::vector<std::string> messages;
  for (const auto& record : sink_->records()) {
    if (record.target == target) messages.push_back(record.message);
  }
  return messages;
}

}  // namespace ulvo_test
