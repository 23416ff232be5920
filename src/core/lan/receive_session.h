#pragma once

#include "core/lan/device.h"
#include "core/lan/file_dto.h"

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
enum class FileStatus { queue, skipped, sending, failed, finished };

QString toString(SessionStatus status);  // "SessionStatus.<name>"
QString toString(FileStatus status);     // "FileStatus.<name>"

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

struct ReceivingFile {
    FileDto file;
    FileStatus status = FileStatus::queue;
    std::optional<QString> token;
    std::optional<QString> desiredName;
    std::optional<QString> path;
    bool savedToGallery = false;
    std::optional<QString> errorMessage;

    bool operator==(const ReceivingFile&) const = default;
    QString toString() const;  // the token masked
};

struct ReceiveSessionState {
    QString sessionId;
    SessionStatus status = SessionStatus::waiting;
    Device sender;
    std::vector<std::pair<QString, ReceivingFile>> files;  // in the order of the offer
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

    const ReceivingFile* file(const QString& fileId) const;
    // A copy with the file of that id changed by `change` (no change when the id is unknown).
    template <typename Change>
    ReceiveSessionState withFile(const QString& fileId, Change&& change) const {
        ReceiveSessionState copy = *this;
        for (auto& [id, file] : copy.files)
            if (id == fileId) change(file);
        return copy;
    }
};

}  // namespace qm
