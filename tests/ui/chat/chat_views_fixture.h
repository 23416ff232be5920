/*
 * Ties a peer's conversation together for view tests: the builders make entries between kMe and
 * the peer, and ChatViewsTest holds the notifiers and the one UnifyMessageProvider they share. A
 * widget under test is handed `services`, whose hooks either reach those objects or note the call
 * in members such as calls, toasts and posts. A test acts on the widget and then reads these
 * members. SetUp has to run before provider(), messages() or sendHistory() is called, since they
 * dereference pointers it fills.
 */
#pragma once

// A conversation over a real database: the timelines, the direct messages and the send history
// of the core, with the views' services wired to them and a LAN sender the test answers itself.
#include "core/cloud/direct_message_notifier.h"
#include "core/cloud/unify_message_provider.h"
#include "core/db/db_test_support.h"
#include "core/lan/pending_send_list.h"
#include "core/lan/send_history_notifier.h"
#include "ui/chat/chat_message_services.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace qm::test {

inline const ChatUser kMe{QStringLiteral("sp_me"), QStringLiteral("Me")};
inline const QString kPeerDid = QStringLiteral("sp_peer");

// The minute has to stay within 0 to 59 for a valid time. A higher one is a later entry: at(2) is
// 10:02:00.123.
inline QDateTime at(int minute) { return QDateTime(QDate(2026, 1, 2), QTime(10, minute, 0, 123)); }

// The did is the one the entry builders write, so this device and their entries meet in one
// conversation.
inline Device peerDevice() {
    Device d;
    d.did = kPeerDid;
    d.alias = QStringLiteral("Peer");
    d.ip = QStringLiteral("10.0.0.7");
    d.port = 53317;
    d.version = QStringLiteral("2.0");
    return d;
}

// Creates no file: pass the result of makeFile as the path when the file has to exist. The fixed
// size of 5 shows in a view as "5 B".
inline SendHistoryEntry sentFile(const QString& id, const QString& name, FileType type, std::optional<QString> path,
                                 int minute = 1) {
    return SendHistoryEntry{id, name, type, std::move(path), 5, QStringLiteral("Peer"), kPeerDid, at(minute)};
}

inline ReceiveHistoryEntry receivedFile(const QString& id, const QString& name, FileType type,
                                        std::optional<QString> path, int minute = 1) {
    return ReceiveHistoryEntry{id, name, type, std::nullopt, std::move(path), false, 5, QStringLiteral("Peer"),
                               kPeerDid, at(minute)};
}

// Direction lies in the order of the two name and id pairs: the author comes first, the receiver
// second. peerText swaps them.
inline DirectMessageEntry ownText(const QString& id, const QString& text, int status, int minute = 1) {
    return DirectMessageEntry{id, DirectMessageEntry::text, text, kMe.firstName.value(), kMe.id,
                              QStringLiteral("Peer"), kPeerDid, status, at(minute), false};
}

inline DirectMessageEntry peerText(const QString& id, const QString& text, int status, int minute = 1) {
    return DirectMessageEntry{id, DirectMessageEntry::text, text, QStringLiteral("Peer"), kPeerDid,
                              kMe.firstName.value(), kMe.id, status, at(minute), false};
}

// Records what is added to the pending-send list.
class RecordingPendingSendList : public PendingSendList {
public:
    void addFiles(const QStringList& paths) override { added << paths; }
    void addDirectory(const QString& folder) override { added << folder; }
    void addMessage(const QString& text) override { added << text; }
    // One list for all three kinds, in call order: two files and then a message give three
    // strings, with nothing to tell a folder from a text.
    QStringList added;
};

class ChatViewsTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ASSERT_TRUE(files_.isValid());
        // The callback looks the provider up when an entry arrives, not now: provider_ is still
        // null here, so no entry may be put in before SetUp is through.
        sendHistory_ = std::make_unique<SendHistoryNotifier>(
            [] { return true; }, dao(), [this](const SendHistoryEntry& e, bool notify) { provider().putSendEntry(e, notify); });
        UnifyMessageProvider::Owners owners;
        // Deletion runs the other way: the provider asks the owner of an entry to remove it by id.
        // messages_ is made after the provider because it needs a reference to it, hence the
        // lookup at call time.
        owners.removeSendEntry = [this](const QString& id) { return sendHistory_->removeEntry(id); };
        owners.removeDirectMessage = [this](const QString& id) { return messages().removeEntry(id); };
        provider_ = std::make_unique<UnifyMessageProvider>(dao(), kMe, owners);
        messages_ = std::make_unique<DirectMessageNotifier>(dao(), *provider_);
        wireServices();
    }
    // Reverse of the order of creation: messages_ refers to the provider and goes first, and the
    // database is closed once nothing here uses it.
    void TearDown() override {
        messages_.reset();
        provider_.reset();
        sendHistory_.reset();
        DatabaseTest::TearDown();
    }

    void wireServices() {
        services.updateEntryState = [this](const DirectMessageEntry& e, int status) {
            return messages().updateEntryState(e, status);
        };
        // Nothing is sent and `done` is not called here. The send stays open until the test calls
        // posts[i].done with the status it wants.
        services.sendDirectMessage = [this](const Device& target, const DirectMessageEntry& e,
                                            std::function<void(Status)> done) {
            posts.push_back({target, e, std::move(done)});
        };
        services.removeMessage = [this](const QString& id, bool deleteLocalFile) {
            return provider().removeMessage(id, deleteLocalFile);
        };
        services.conversationOf = [this](const Device& peer) { return provider().wholeConversation(timelineKey(peer)); };
        services.copyText = [this](const QString& text) { calls << QStringLiteral("copyText ") + text; };
        services.pendingSendList = &pending;
        services.openFile = [this](QWidget*, FileType type, const QString& path) {
            calls << QStringLiteral("openFile %1 %2").arg(fileTypeNameOf(type), path);
        };
        services.openFolder = [this](const QString& name, const QString& folder) {
            calls << QStringLiteral("openFolder %1 %2").arg(name, folder);
        };
        services.toast = [this](QWidget*, const QString& text) { toasts << text; };
        // Takes ownership of both widgets. A null barAction is stored too, so pushed[i] and
        // barActions[i] belong to the same call.
        services.pushPage = [this](QWidget* page, const QString& title, QWidget* barAction, bool withBar) {
            pushed.emplace_back(page);
            barActions.emplace_back(barAction);
            calls << QStringLiteral("push %1 %2").arg(title, withBar ? u"bar" : u"bare");
        };
        services.popPage = [this] { calls << QStringLiteral("pop"); };
        services.confirmDelete = [this](QWidget*, const QString& question, bool offer) {
            calls << QStringLiteral("ask %1 %2").arg(question, offer ? u"offer" : u"plain");
            return deleteAnswer;
        };
        services.openLogin = [this] { calls << QStringLiteral("login"); };
        services.openDrivePicker = [this](const PanLocalEntity& forward) { forwards.push_back(forward); };
        services.refreshFileManager = [this] { calls << QStringLiteral("refresh"); };
        services.platform = Platform::Linux;
    }

    MessageEntityDao dao() { return MessageEntityDao(database()); }
    UnifyMessageProvider& provider() { return *provider_; }
    DirectMessageNotifier& messages() { return *messages_; }
    SendHistoryNotifier& sendHistory() { return *sendHistory_; }

    // The file is closed when the function returns, so the bytes are on disk for the caller. A
    // name used twice overwrites the first file.
    QString makeFile(const QString& name, const QByteArray& bytes = "bytes") {
        const QString path = files_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QString folder() const { return files_.path(); }

    // The newest entry of the peer's timeline.
    const UnifyMessage& newest() {
        // Needs an entry stored for the peer beforehand: EXPECT_TRUE records a failure but does
        // not leave the function.
        const PeerTimeline* timeline = provider().timelineOf(peerDevice());
        EXPECT_TRUE(timeline && !timeline->empty());
        return timeline->newest();
    }

    struct Post {
        Device target;
        DirectMessageEntry entry;
        std::function<void(Status)> done;
    };

    ChatMessageServices services;
    RecordingPendingSendList pending;
    std::vector<Post> posts;
    QStringList calls;
    QStringList toasts;
    std::vector<std::unique_ptr<QWidget>> pushed;
    std::vector<std::unique_ptr<QWidget>> barActions;
    std::vector<PanLocalEntity> forwards;
    // Empty unless a test sets it, so the delete question goes without an answer by default.
    std::optional<DeleteResult> deleteAnswer;

private:
    QTemporaryDir files_;
    std::unique_ptr<SendHistoryNotifier> sendHistory_;
    std::unique_ptr<UnifyMessageProvider> provider_;
    std::unique_ptr<DirectMessageNotifier> messages_;
};

}  // namespace qm::test
