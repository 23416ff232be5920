#pragma once

#include "core/foundation/device.h"
#include "core/lan/file_dto.h"
#include "core/lan/receiving_files.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

// Shared by send and receive sessions; the receive session uses waiting, sending, finished,
// finishedWithErrors and canceledBySender.
enum class SessionStatus {
    waiting,
    recipientBusy,
    declined,
    sending,
    finished,
    finishedWithErrors,
    canceledBySender,
    canceledByReceiver
};

QString toString(SessionStatus status);  // "SessionStatus.<name>"

// File id to the name to save under, in the order of the offer.
using FileSelection = std::vector<std::pair<QString, QString>>;

// The single-use way from the receive screen to the offer waiting for the user's answer: a
// selection, or none for the refusal. Only the first answer counts; `abandon` tells a waiting
// offer that its session is gone without an answer.
class AnswerChannel {
public:
    using Receiver = std::function<void(std::optional<FileSelection>, bool abandoned)>;

    void listen(Receiver receiver) { receiver_ = std::move(receiver); }
    void answer(std::optional<FileSelection> selection) { fire(std::move(selection), false); }
    void abandon() { fire(std::nullopt, true); }

private:
    void fire(std::optional<FileSelection> selection, bool abandoned) {
        if (!receiver_) return;
        auto receiver = std::move(receiver_);
        receiver_ = nullptr;
        receiver(std::move(selection), abandoned);
    }
    Receiver receiver_;
};

struct ReceiveSessionState {
    QString sessionId;
    SessionStatus status = SessionStatus::waiting;
    Device sender;
    ReceivingFiles files;  // in the order of the offer
    std::optional<qint64> startTime;
    std::optional<qint64> endTime;
    QString destinationDirectory;
    bool saveToGallery = false;
    std::shared_ptr<AnswerChannel> responseHandler;  // compared by identity

    bool operator==(const ReceiveSessionState&) const = default;
    QString toString() const;  // the session id masked

    // The text of a single text message; none for anything else.
    std::optional<QString> message() const;
    bool containsDirectories() const;

    const ReceivingFile* file(const QString& fileId) const { return files.find(fileId); }
};

}  // namespace qm
