#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace qm {

// What sort of failure an Error is: callers decide by it, never by the words.
enum class ErrorKind {
    other,
    httpStatus,       // the server answered with a status outside 2xx, kept in `httpStatus`
    timeout,          // no answer, or no progress, within the request's bounds
    unreachable,      // never reached: refused, without a route, or a name that did not resolve
    connectionCut,    // reached, then broken off before a whole answer: reset, closed early, nothing sent back
    certificate,      // the peer's certificate or TLS handshake was refused, so nothing was sent
    cancelled,        // stopped on purpose
    localFile,        // a file of this device could not be made, read or written
    diskFull,         // a write found no space left: a full disk or quota, which the user can mend
    malformedAnswer,  // an answer came and cannot be read
    tooLarge,         // an answer longer than the request allows
};

// A failure that crosses a boundary as a value: what went wrong, in words a log line can carry,
// and its kind.
struct Error {
    QString message;
    ErrorKind kind = ErrorKind::other;
    int httpStatus = 0;  // with ErrorKind::httpStatus

    bool isHttpStatus(int status) const { return kind == ErrorKind::httpStatus && httpStatus == status; }
    bool operator==(const Error&) const = default;
};

// Either a value or an Error. Used where an I/O or decode step can fail, so that failures travel
// as values between threads instead of exceptions.
template <typename T>
class Result {
public:
    Result(T value) : data_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
    Result(Error error) : data_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<T>(data_); }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<T>(data_); }
    T& value() & { return std::get<T>(data_); }
    T&& value() && { return std::get<T>(std::move(data_)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<Error>(data_); }

private:
    std::variant<T, Error> data_;
};

// The result of a step that yields nothing but can fail.
class Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

}  // namespace qm
