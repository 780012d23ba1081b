/*
 * Builds errors, either from a kind and text or from an errno value, and links them into chains.
 * Wrapping copies the current error into a shared, immutable cause, so copies of an error share
 * their causes. chain() walks those links to make one line of text.
 */
#include "libs/ulvo-base/error.h"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace ulvo_base {

std::string_view error_kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::NotFound: return "NotFound";
    case ErrorKind::PermissionDenied: return "PermissionDenied";
    case ErrorKind::AlreadyExists: return "AlreadyExists";
    case ErrorKind::InvalidInput: return "InvalidInput";
    case ErrorKind::InvalidData: return "InvalidData";
    case ErrorKind::Unsupported: return "Unsupported";
    case ErrorKind::TimedOut: return "TimedOut";
    case ErrorKind::UnexpectedEof: return "UnexpectedEof";
    case ErrorKind::WriteZero: return "WriteZero";
    case ErrorKind::Interrupted: return "Interrupted";
    case ErrorKind::BrokenPipe: return "BrokenPipe";
    case ErrorKind::WouldBlock: return "WouldBlock";
    case ErrorKind::Other: return "Other";
  }
  // The switch has no default, so compilers can warn about an unhandled kind; this line covers a
  // value outside the enumeration.
  return "Other";
}

ErrorKind error_kind_for_errno(int errnum) {
  switch (errnum) {
    case ENOENT: return ErrorKind::NotFound;
    case EACCES:
    case EPERM: return ErrorKind::PermissionDenied;
    case EEXIST: return ErrorKind::AlreadyExists;
    case EINVAL: return ErrorKind::InvalidInput;
    case ETIMEDOUT: return ErrorKind::TimedOut;
    case EINTR: return ErrorKind::Interrupted;
    case EPIPE: return ErrorKind::BrokenPipe;
    // On Linux EWOULDBLOCK has the same value, so a case for it would be a duplicate.
    case EAGAIN: return ErrorKind::WouldBlock;
    case ENOSYS:
    case EOPNOTSUPP: return ErrorKind::Unsupported;
    default: return ErrorKind::Other;
  }
}

Error::Error(ErrorKind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

Error::Error(ErrorKind kind, std::string text, Error cause)
    : kind_(kind), text_(std::move(text)), cause_(std::make_shared<const Error>(std::move(cause))) {}

Error Error::from_errno(int errnum) {
  char buffer[256];
  // The GNU strerror_r returns the text and may leave the buffer untouched, so only the returned
  // pointer is read.
  const char* description = strerror_r(errnum, buffer, sizeof buffer);
  Error error(error_kind_for_errno(errnum), fmt::format("{} (os error {})", description, errnum));
  error.os_code_ = errnum;
  return error;
}

// The context goes into the text and adds no cause: ENOENT with "a.txt" gives "a.txt: No such file
// or directory (os error 2)", kind NotFound, os_code 2.
Error Error::from_errno(int errnum, std::string_view context) {
  Error os = from_errno(errnum);
  Error error(os.kind(), fmt::format("{}: {}", context, os.text()));
  error.os_code_ = errnum;
  return error;
}

std::string Error::chain() const {
  std::string out = text_;
  for (const Error* cause = this->cause(); cause != nullptr; cause = cause->cause()) {
    out += ": ";
    out += cause->text();
  }
  return out;
}

// Keeps the kind, but os_code() of the new error is 0; the errno value stays on the cause.
Error Error::wrap(std::string text) const { return Error(kind_, std::move(text), *this); }

Error Error::wrap(ErrorKind kind, std::string text) const { return Error(kind, std::move(text), *this); }

}  // namespace ulvo_base
