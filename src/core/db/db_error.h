#pragma once

#include <QString>

#include <stdexcept>

namespace qm {

// A failed statement or a refused write set. Thrown and caught on the database thread only: the
// task boundary turns it into an Error value before anything reaches another thread.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

}  // namespace qm
