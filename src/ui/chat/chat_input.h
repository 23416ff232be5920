#pragma once

#include "core/cloud/chat_state.h"
#include "core/foundation/platform.h"
#include "core/lan/cross_file.h"
#include "core/foundation/device.h"
#include "ui/picker/kvo_file_picker.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace qm {

class ChatStateProvider;
class DirectMessageSender;
class PendingFilesStrip;
class SelectedSendingFilesNotifier;

// What the input bar reads and calls outside itself.
struct ChatInputServices {
    SelectedSendingFilesNotifier* pending = nullptr;  // the pending-send list shown and sent
    PendingSendList* pendingList = nullptr;           // what the pickers add to
    PickerDialogs dialogs = PickerDialogs::desktop();
    DirectMessageSender* directMessages = nullptr;    // the clipboard choice
    ChatStateProvider* modes = nullptr;
    // The fingerprints of the devices online on the LAN, for the LAN mark.
    std::function<QSet<QString>()> onlineFingerprints;
    std::function<void(const std::vector<CrossFile>&)> openWebShare;
    std::function<void()> openSelectedFiles;
    Platform platform = currentPlatform();
};

// The screen's send: the text as typed, the pending files and the transfer mode; `done` says
// whether the text field is to be cleared.
using ChatSendOperation = std::function<void(const QString& text, const std::vector<CrossFile>& files,
                                             TransferMode mode, std::function<void(bool clearText)> done)>;

// The input bar of the chat screens: the transfer row (cloud chats only), the attachment
// choices, the pending files and the text field with its send button. It sends nothing itself.
class ChatInput : public QWidget {
    Q_OBJECT
public:
    ChatInput(Device targetDevice, Device currentDevice, ChatSendOperation onSend, bool cloudEnabled,
              bool isAllDevices, std::optional<QString> chatSearchKey, ChatInputServices services,
              QWidget* parent = nullptr);

    // The modes the bar offers, in their order.
    static std::vector<TransferMode> modesOffered(bool cloudEnabled, bool isAllDevices);
    TransferMode currentMode() const;

    // Sends what is typed and pending, unless both are empty.
    void send();

    QPlainTextEdit* field() const { return field_; }
    QPushButton* sendButton() const { return send_; }
    QToolButton* attachmentButton(FilePickerOption option) const;
    QToolButton* modeButton(TransferMode mode) const;
    PendingFilesStrip* pendingStrip() const { return strip_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeTransferRow();
    QWidget* makeAttachmentRow();
    void pick(FilePickerOption option);
    void showModes();
    void retranslate();
    void fitFieldHeight();

    Device target_;
    Device current_;
    ChatSendOperation onSend_;
    bool cloudEnabled_;
    bool isAllDevices_;
    std::optional<QString> chatSearchKey_;
    ChatInputServices services_;
    std::vector<std::pair<FilePickerOption, QToolButton*>> attachments_;
    std::vector<std::pair<TransferMode, QToolButton*>> modeButtons_;
    QLabel* lanMark_ = nullptr;
    QLabel* cloudMark_ = nullptr;
    PendingFilesStrip* strip_ = nullptr;
    QPlainTextEdit* field_ = nullptr;
    QPushButton* send_ = nullptr;
    bool sending_ = false;
};

}  // namespace qm
