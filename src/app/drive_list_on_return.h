#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <functional>

namespace qm {

// A drive added or changed on another of the account's devices comes with no notice: the drive
// list is asked for again when the user comes back to the program, at most once per `gap`.
class DriveListOnReturn : public QObject {
    Q_OBJECT
public:
    DriveListOnReturn(std::function<bool()> signedIn, std::function<void()> fetchPanList,
                      std::chrono::milliseconds gap, QObject* parent = nullptr);

    void applicationStateChanged(Qt::ApplicationState state);

private:
    std::function<bool()> signedIn_;
    std::function<void()> fetchPanList_;
    std::chrono::milliseconds gap_;
    QElapsedTimer sinceFetch_;
};

}  // namespace qm
