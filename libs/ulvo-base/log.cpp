/*
 * Passes log records to one process-wide logger kept in a mutex-guarded slot. With no logger set,
 * enabled answers false and write drops the record.
 */
#include "libs/ulvo-base/log.h"

#include <atomic>
#include <mutex>

namespace ulvo_base::log {
namespace {

std::mutex& logger_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Logger>& logger_slot() {
  static std::shared_ptr<Logger> logger;
  return logger;
}

// The copied pointer keeps the logger alive after the lock is released, so a swap cannot destroy
// it mid-call and a logger may log in turn.
std::shared_ptr<Logger> current_logger() {
  std::lock_guard lock(logger_mutex());
  return logger_slot();
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
    case Level::Off: return "OFF";
  }
  return "OFF";
}

bool set_logger(std::shared_ptr<Logger> logger) {
  std::lock_guard lock(logger_mutex());
  // The first logger stays; only swap_logger replaces it, and swapping in null turns logging off.
  if (logger_slot()) return false;
  logger_slot() = std::move(logger);
  return true;
}

std::shared_ptr<Logger> swap_logger(std::shared_ptr<Logger> logger) {
  std::lock_guard lock(logger_mutex());
  std::swap(logger_slot(), logger);
  return logger;
}

bool enabled(Level level, std::string_view target) {
  auto logger = current_logger();
  return logger && logger->enabled(level, target);
}

void write(Level level, std::string_view target, std::string_view message) {
  if (auto logger = current_logger()) logger->write(Record{level, target, message});
}

}  // namespace ulvo_base::log
