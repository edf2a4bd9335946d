// The one result type of the project's readers and commands: a value (or, for Result<void>, just
// success), or a failure with a code a caller can branch on and a message a person can act on (a
// path and a reason). Nothing is thrown; the caller tests the result and passes the failure on
// with `failure()`, which keeps its code. Reading the value of a failed result, or the failure of
// a success, stops a debug build with a message.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

// What kind of failure a result holds: a small set a caller can act on; the message says the rest.
enum class ErrorCode {
  kNone,          // a success
  kFailed,        // a failure its message alone describes
  kSystem,        // a system call failed; Failure::systemError holds its errno
  kInvalidInput,  // a value, file or argument that is not what it must be
  kNotFound,      // the thing asked for is not there (no device, no card, no such key)
  kUnsupported,   // this system or build cannot do it
};

// A failed result's cause; converts to any Result. `Failure{message}` is a failure of kFailed.
struct Failure {
  std::string message;
  ErrorCode code = ErrorCode::kFailed;
  int systemError = 0;  // the errno, for kSystem; 0 otherwise
};

// Debug builds check every access to what a result holds; release builds pay nothing for it.
#ifdef NDEBUG
inline constexpr bool kResultAccessChecked = false;
#else
inline constexpr bool kResultAccessChecked = true;
#endif

// The failure part shared by every Result: a success holds code kNone.
class ResultStatus {
 public:
  bool ok() const { return failure_.code == ErrorCode::kNone; }
  explicit operator bool() const { return ok(); }
  // The failure's message; empty for a success.
  const std::string& error() const { return failure_.message; }
  // The failure's code; kNone for a success.
  ErrorCode code() const { return failure_.code; }
  // The errno of a failed system call; 0 otherwise.
  int systemError() const { return failure_.systemError; }
  // The failure, to be passed on as the caller's own result. Taken from a success (a fault the
  // debug build stops on), it still makes a failed result, never a false success.
  Failure failure() const {
    CheckAccess(!ok(), "failure() of a successful Result");
    return failure_;
  }
  // The same failure (its code and errno) told as `message`, for a caller that adds context.
  Failure failure(std::string message) const {
    Failure retold = failure();
    retold.message = std::move(message);
    return retold;
  }

 protected:
  ResultStatus() : failure_{std::string(), ErrorCode::kNone, 0} {}
  explicit ResultStatus(Failure failure) : failure_(std::move(failure)) {
    // A failure always reads as one, whatever code it was given.
    if (failure_.code == ErrorCode::kNone) failure_.code = ErrorCode::kFailed;
  }

  void CheckAccess(bool allowed, const char* what) const {
    if (!kResultAccessChecked || allowed) return;
    std::fprintf(stderr, "Result: %s (failure: \"%s\")\n", what, failure_.message.c_str());
    std::abort();
  }

 private:
  Failure failure_;
};

template <typename T>
class [[nodiscard]] Result : public ResultStatus {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a successful result
  Result(Failure failure) : ResultStatus(std::move(failure)) {}  // NOLINT: so is a failure

  T& operator*() { return Value(); }
  const T& operator*() const { return Value(); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }

 private:
  T& Value() {
    CheckAccess(ok(), "value of a failed Result");
    return *value_;
  }
  const T& Value() const {
    CheckAccess(ok(), "value of a failed Result");
    return *value_;
  }

  std::optional<T> value_;
};

// A success with no value (`return {};`), or a failure.
template <>
class [[nodiscard]] Result<void> : public ResultStatus {
 public:
  Result() = default;
  Result(Failure failure) : ResultStatus(std::move(failure)) {}  // NOLINT: a failure is a result
};
