#pragma once

#include "core/cloud/chat_state.h"
#include "core/cloud/unify_message.h"
#include "core/foundation/future.h"
#include "core/foundation/notifier.h"
#include "core/foundation/result.h"
#include "core/lan/cross_file.h"
#include "core/foundation/device.h"
#include "ui/chat/chat_input.h"
#include "ui/chat/chat_list_view.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QToolButton;

namespace qm {

class ChatMessagesModel;
class DirectMessageNotifier;
class DirectMessageSender;
class UnifyMessageProvider;

// What the local chat screen reaches outside itself.
struct LocalChatServices {
    UnifyMessageProvider* conversations = nullptr;
    DirectMessageNotifier* directMessages = nullptr;
    DirectMessageSender* sender = nullptr;
    const Notifier<Device>* self = nullptr;  // this device
    std::function<Future<Status>(const std::vector<CrossFile>&, const Device&)> startSession;
    // The view of one entry; `isMine` when this device wrote it.
    std::function<QWidget*(const Device& peer, const ChatUser& me, const UnifyMessage& entry, bool isMine,
                           QWidget* parent)>
        messageWidget;
    std::function<void(const Device& peer)> openChatSettings;
    ChatInputServices input;
};

// The conversation with one LAN device: its timeline, newest at the bottom, ten entries more each
// time the oldest is reached; texts go as direct messages and files as a send session.
class LocalChatPage : public QWidget {
    Q_OBJECT
public:
    LocalChatPage(Device peer, LocalChatServices services, QWidget* parent = nullptr);
    ~LocalChatPage() override;

    // The screen's send: the text (unless blank) as a direct message, then the files as a send
    // session; `done` says whether the text went (or was blank), so the field can be cleared.
    void sendMsg(const QString& text, const std::vector<CrossFile>& files, std::function<void(bool)> done);

    // "alias (model)", or the alias alone when the peer reports no model.
    static QString titleOf(const Device& peer);

    ChatInput* input() const { return input_; }
    ChatListView* messages() const { return list_; }
    ChatMessagesModel* model() const { return model_; }
    QLabel* emptyText() const { return empty_; }
    QToolButton* settingsButton() const { return settings_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    bool sendText(const QString& text);
    void retranslate();

    Device peer_;
    LocalChatServices services_;
    Device me_;
    ChatUser user_;
    QLabel* title_;
    QToolButton* settings_;
    ChatMessagesModel* model_;
    ChatListView* list_;
    QLabel* empty_;
    ChatInput* input_;
};

}  // namespace qm
