#pragma once

#include <QString>

#include <stdexcept>

namespace qm {

// A failed statement or a refused write set. Thrown and caught on the database thread only: the
// task boundary turns it into an Error value before anything reaches another thread.
class DbError : public std::runtime_error {
public:
    // `sqliteCode`: SQLite's (extended) result code, 0 for a failure found before SQLite ran.
    explicit DbError(const QString& message, int sqliteCode = 0)
        : std::runtime_error(message.toStdString()), message_(message), sqliteCode_(sqliteCode) {}
    const QString& message() const { return message_; }
    int sqliteCode() const { return sqliteCode_; }

private:
    QString message_;
    int sqliteCode_;
};

}  // namespace qm
