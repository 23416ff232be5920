#pragma once

#include "core/backend/resp.h"
#include "core/cloud/chat_state.h"
#include "core/foundation/future.h"
#include "core/foundation/notifier.h"
#include "core/foundation/platform.h"
#include "core/lan/cross_file.h"
#include "core/foundation/device.h"
#include "ui/chat/chat_input.h"
#include "ui/chat/cloud_message_services.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QToolButton;

namespace qm {

class ChatListView;
class CloudMessagesModel;
class DirectMessageNotifier;
class DirectMessageSender;
class SelectedSendingFilesNotifier;
class UserConfigProvider;
class UserProvider;
class UserStateNotifier;
struct CloudMsgData;

// What the file-helper screen reaches outside itself. The views' services, the stores, `self`,
// `user`, `userIds` and `config` must be set; an empty hook is skipped.
struct FileHelperServices {
    CloudMessageServices views;  // its stores are the screen's too
    const Notifier<Device>* self = nullptr;
    const UserStateNotifier* user = nullptr;
    const UserProvider* userIds = nullptr;
    const UserConfigProvider* config = nullptr;
    // Rebuilds the subtitle when the LAN devices change (optional).
    const NotifierSignals* lanDevices = nullptr;
    SelectedSendingFilesNotifier* pending = nullptr;
    DirectMessageNotifier* directMessages = nullptr;
    DirectMessageSender* directSender = nullptr;
    // The backend relay of a file message.
    std::function<Future<Resp>(const CloudMsgData& message)> sendMsgToFileHelper;
    // The LAN send session of files to a device.
    std::function<Future<Status>(const std::vector<CrossFile>&, const Device&)> startSession;
    // Runs the address detection of `target` and returns once its dialog is closed; the completion
    // gets the device to use and whether it answered, and is not called after a cancel.
    std::function<void(QWidget* context, const Device& self, const Device& target,
                       std::function<void(const Device&, bool reachable)> completion)>
        detect;
    std::function<void(const QString& text)> toast;
    // The storage configurations (the no-storage path) and the file helper's settings.
    std::function<void()> openStorageManager;
    std::function<void()> openSettings;
    ChatInputServices input;
    Platform platform = currentPlatform();
};

// The conversation of the file helper with one own device, or with all of them: its cloud
// messages, newest at the bottom, and the input bar. Texts and files to one device go over the
// LAN when the address detection finds it there (automatic and LAN-only modes), else through the
// backend relay and the user's object storage; to all devices they always go through the cloud.
class FileHelperPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshSettleMs = 500;

    FileHelperPage(Device device, bool allDevices, FileHelperServices services, QWidget* parent = nullptr);
    ~FileHelperPage() override;

    Device getTargetDevice() const;
    QString getReceiverDid() const;
    QString getChatSearchKey() const;
    QString getPageTitle() const;
    QString getPageSubTitle() const;

    // Pulls the conversation from the backend; one at a time, the answer toasted when asked.
    void refreshCloudMsgList(bool showToast = true);
    bool isRefreshing() const { return refreshing_; }
    // The input bar's send; `done` says whether the text field is to be cleared.
    void sendMsg(const QString& text, const std::vector<CrossFile>& files, TransferMode mode,
                 std::function<void(bool)> done);

    ChatInput* input() const { return input_; }
    ChatListView* messages() const { return list_; }
    CloudMessagesModel* model() const { return model_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QLabel* emptyText() const { return empty_; }
    QToolButton* refreshButton() const { return refresh_; }
    QToolButton* settingsButton() const { return settings_; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Device self() const;
    QWidget* makeMessage(int row, QWidget* parent);
    void sendCloudText(const QString& text);
    void sendCloudFiles(const std::vector<CrossFile>& files, TransferMode mode);
    void postFileMessage(const CloudMsgData& wire, const CloudMsgData& local, const std::vector<QString>& fileIds);
    void sendLocalText(const QString& text, const Device& device);
    void sendLocalFiles(const std::vector<CrossFile>& files, const Device& device);
    void nameRefreshButton();
    void retranslate();

    Device device_;
    bool allDevices_;
    FileHelperServices services_;
    std::optional<Device> detected_;
    bool refreshing_ = false;
    bool refreshedOnce_ = false;
    QLabel* title_;
    QLabel* subtitle_;
    QToolButton* refresh_;
    QToolButton* settings_;
    CloudMessagesModel* model_;
    ChatListView* list_;
    QLabel* empty_;
    ChatInput* input_;
};

}  // namespace qm
