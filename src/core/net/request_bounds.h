#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace qm {

// A time limit that is always stated: a duration, or `none()` where waiting has rightly no end
// (an answer that waits for a person, an upload that may run for hours while bytes flow).
class TimeLimit {
public:
    template <typename Rep, typename Period>
    constexpr TimeLimit(std::chrono::duration<Rep, Period> limit)  // NOLINT(google-explicit-constructor)
        : limit_(std::chrono::duration_cast<std::chrono::milliseconds>(limit)) {}
    static constexpr TimeLimit none() { return TimeLimit(); }

    constexpr bool isSet() const { return limit_.has_value(); }
    constexpr std::chrono::milliseconds value() const { return *limit_; }
    QString toString() const;  // "2.5 s", "none"

private:
    constexpr TimeLimit() = default;
    std::optional<std::chrono::milliseconds> limit_;
};

// The most bytes of one answer held in memory; answers written to a file have no cap.
struct AnswerCap {
    explicit constexpr AnswerCap(qint64 limit) : bytes(limit) {}
    qint64 bytes;
    QString toString() const;  // "4 MiB", "512 bytes"
};

// How long an outgoing request may take and how much of its answer is held. Every client states
// all four (none has a default, so leaving one out does not compile); a request may state its own.
// - connect: until the connection stands, TLS included;
// - idle: less than one byte a second either way for this long ends the request (a silent peer,
//   one that trickles, or one that stopped reading what is sent); whole seconds. libcurl weighs
//   the last five seconds, so a burst just before a stall adds up to that much;
// - total: the whole exchange, from the start to the last byte of the answer;
// - answer: the largest answer body held in memory (an error answer to a download included).
struct RequestBounds {
    TimeLimit connect;
    TimeLimit idle;
    TimeLimit total;
    AnswerCap answer;
};

// The idle bound of every transfer that has no deadline (LAN uploads, storage and drive
// transfers): a peer may pause to write to its disk, never this long.
inline constexpr std::chrono::seconds kTransferIdleBound{60};

}  // namespace qm
