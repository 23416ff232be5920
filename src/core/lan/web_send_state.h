#pragma once

#include "core/lan/file_dto.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

// The single-use way from the web-share screen to a browser visit waiting for the user: true lets
// it in, false turns it away. Only the first decision counts.
class WebSendDecision {
public:
    using Receiver = std::function<void(bool accepted)>;

    void listen(Receiver receiver) { receiver_ = std::move(receiver); }
    void decide(bool accepted) {
        if (!receiver_) return;
        auto receiver = std::move(receiver_);
        receiver_ = nullptr;
        receiver(accepted);
    }

private:
    Receiver receiver_;
};

// One browser visit that was not declined.
struct WebSendSession {
    QString sessionId;
    std::shared_ptr<WebSendDecision> responseHandler;  // present while pending; compared by identity
    QString ip;
    QString deviceInfo;

    bool operator==(const WebSendSession&) const = default;
    QString toString() const;  // the session id masked: it lets a browser download
};

// One shared file: what the browser sees and where its bytes come from.
struct WebSendFile {
    FileDto file;
    std::optional<QString> asset;
    std::optional<QString> path;
    std::optional<QByteArray> bytes;  // a text held in memory

    bool operator==(const WebSendFile&) const = default;
    QString toString() const;
};

// Web share while it is on: the visits by session id and the files by file id, both in the order
// they came.
struct WebSendState {
    std::vector<std::pair<QString, WebSendSession>> sessions;
    std::vector<std::pair<QString, WebSendFile>> files;

    bool operator==(const WebSendState&) const = default;
    QString toString() const;

    const WebSendSession* session(const QString& sessionId) const;
    const WebSendFile* file(const QString& fileId) const;
};

}  // namespace qm
