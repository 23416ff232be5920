#pragma once

#include "core/foundation/future.h"
#include "core/foundation/result.h"
#include "core/foundation/device.h"
#include "ui/dialogs/delete_msg_alert_dialog.h"
#include "ui/views/toggle_switch.h"

#include <QAbstractButton>
#include <QMetaObject>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;

namespace qm {

// What the chat settings screen reads and calls in the rest of the program.
struct ChatSettingServices {
    // The stored clipboard-sync setting of a device id (false when none is stored).
    std::function<void(const QString& did, std::function<void(bool)> answer)> isDeviceDidClipboardEnabled;
    // Stores the setting of a device id.
    std::function<Future<Status>(const QString& did, bool allowed)> enableDeviceSyncClipboard;
    // Asks the peer to sync clipboards (its user answers) or tells it sync ends; `done` gets whether
    // sync is on now. Stores the outcome. Empty: the switch only stores this side's setting.
    std::function<void(const Device& peer, bool enable, std::function<void(bool agreed)> done)> requestClipboardSync;
    // This device's own clipboard-sync switch.
    std::function<bool()> autoSyncClipboard;
    // Calls `changed` while `context` lives whenever a device setting changes; may be empty.
    std::function<QMetaObject::Connection(const QObject* context, std::function<void()> changed)> watchDeviceSettings;
    // Empties the peer's conversation; with the flag its received files go too.
    std::function<Future<Status>(const Device& peer, bool deleteLocalFile)> removeByChatDevice;
    // Forgets the device among the known LAN devices.
    std::function<Status(const Device& peer)> removeDevice;
    std::function<std::optional<DeleteResult>(QWidget*, const QString& question, bool offerDeleteLocalFile)>
        confirmDelete = showDeleteMsgAlertDialog;
    // Asks whether to delete the chat; true when confirmed.
    std::function<bool(QWidget*)> confirmDeleteChat;
    std::function<void()> closePage;   // back to the screen below
    std::function<void()> popToRoot;   // back to the home screen
    std::function<void(QWidget* anchor, const QString& text, std::chrono::milliseconds shownFor)> toast;
};

// What is known of a local chat's peer, with clearing the records, forgetting the device and the
// clipboard-sync switch.
class ChatSettingPage : public QWidget {
    Q_OBJECT
public:
    ChatSettingPage(Device peer, ChatSettingServices services, QWidget* parent = nullptr);

    // The label-over-value lines of the basic information, in order.
    QList<std::pair<QString, QString>> infoLines() const;
    QAbstractButton* clearButton() const { return clear_; }
    QAbstractButton* deleteChatButton() const { return deleteChat_; }
    ToggleSwitch* clipboardSwitch() const { return clipboard_; }
    bool clipboardSyncFlag() const { return clipboardSync_; }

    void handleClear();
    void handleDeleteChat();
    void handleClipboardSync(bool allowed);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadClipboardFlag();
    void showFlag();
    // The switch after the peer answered `agreed` to a request to turn sync on (`asked`) or off.
    void showPeersAnswer(bool asked, bool agreed);

    Device peer_;
    ChatSettingServices services_;
    bool clipboardSync_ = false;
    bool loaded_ = false;
    QList<std::pair<QString, QString>> lines_;
    QAbstractButton* clear_;
    QAbstractButton* deleteChat_;
    ToggleSwitch* clipboard_;
};

// The delete-chat question, which only its buttons close; true when confirmed.
bool askDeleteChat(QWidget* parent);

}  // namespace qm
