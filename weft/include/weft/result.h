// Errors as values: a Result holds either a value or an Error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace weft {

// What went wrong, in words a user can read; `os_code` keeps the system's error number when the
// failure came from the system, and the message then ends with " (os error N)".
struct Error {
  std::string message;
  std::optional<int> os_code;
};

inline Error make_error(std::string message) { return Error{std::move(message), std::nullopt}; }

// The one wording of a system failure: the system's description, then its number, so a reader
// can look the number up ("No such file or directory (os error 2)").
Error os_error(std::string_view system_description, int code);

// Ends the process at once for an unrecoverable failure: the message goes to standard error and
// the process aborts without unwinding.
[[noreturn]] void fatal(std::string_view message);

namespace detail {
[[noreturn]] void fatal_unwrap(const Error& error, const char* file, int line);
}  // namespace detail

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(data_); }

  // The value; an error is a fatal stop that names the error and the call site. For results of
  // built-in data, which cannot fail.
  T unwrap(const char* file = __builtin_FILE(), int line = __builtin_LINE()) && {
    if (!ok()) detail::fatal_unwrap(error(), file, line);
    return std::get<0>(std::move(data_));
  }

 private:
  std::variant<T, Error> data_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const { return error_; }

  void unwrap(const char* file = __builtin_FILE(), int line = __builtin_LINE()) && {
    if (!ok_) detail::fatal_unwrap(error_, file, line);
  }

 private:
  Error error_;
  bool ok_ = true;
};

using Status = Result<void>;

}  // namespace weft
