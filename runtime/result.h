// The one result type of the project's readers and commands: a value, or a message that says what
// went wrong in words a person can act on (a path and a reason). Nothing is thrown; the caller
// tests the result and passes the message on.
#pragma once

#include <optional>
#include <string>
#include <utility>

// A failed result's message; converts to any Result.
struct Failure {
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a successful result
  Result(Failure failure) : error_(std::move(failure.message)) {}  // NOLINT: so is a failure

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // The failure's message; empty for a success.
  const std::string& error() const { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};
