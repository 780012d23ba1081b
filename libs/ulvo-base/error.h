#pragma once
// The error every fallible operation answers: a kind that callers test, a text that users read,
// and optionally the error underneath it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace ulvo_base {

enum class ErrorKind : std::uint8_t {
  NotFound,
  PermissionDenied,
  AlreadyExists,
  InvalidInput,
  InvalidData,
  Unsupported,
  TimedOut,
  UnexpectedEof,
  WriteZero,
  Interrupted,
  BrokenPipe,
  WouldBlock,
  Other,
};

// The kind's name as the operating system's error kinds are usually spelled ("NotFound").
std::string_view error_kind_name(ErrorKind kind);

// The kind that an errno value belongs to.
ErrorKind error_kind_for_errno(int errnum);

class Error {
 public:
  Error(ErrorKind kind, std::string text);
  Error(ErrorKind kind, std::string text, Error cause);

  // An error of the operating system, worded as "No such file or directory (os error 2)".
  static Error from_errno(int errnum);
  // The same, worded "{context}: {os text}".
  static Error from_errno(int errnum, std::string_view context);

  ErrorKind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  const Error* cause() const { return cause_.get(); }
  // The errno value when the error came from the operating system, else 0.
  int os_code() const { return os_code_; }

  // The message and then every cause in turn, each after ": ".
  std::string chain() const;

  // A new error with this one as its cause.
  Error wrap(std::string text) const;
  Error wrap(ErrorKind kind, std::string text) const;

 private:
  ErrorKind kind_;
  std::string text_;
  std::shared_ptr<const Error> cause_;
  int os_code_ = 0;
};

// A value or the error that stopped it.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const& { return std::get<1>(state_); }
  Error&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::make_shared<Error>(std::move(error))) {}

  bool ok() const { return error_ == nullptr; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::shared_ptr<Error> error_;
};

using Status = Result<void>;

}  // namespace ulvo_base
