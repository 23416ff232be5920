#pragma once

#include "core/db/local_msg_data_tb.h"
#include "core/foundation/device.h"
#include "core/lan/msg_file_data.h"
#include "ui/chat/cloud_message_services.h"

#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;

namespace qm {

class CustomBubble;
class ImFileItemWidget;

// One stored cloud message of the file helper: a text as a selectable bubble with its delivery
// state (a failed one offers a resend), or a file message as a bubble listing its files with
// their transfer state. Own messages stand at the end of the row (mirrored in right-to-left
// layouts); on the all-devices page every message is own.
class ImCustomMessageWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFilesShown = 10;

    ImCustomMessageWidget(LocalMsgDataTbCompanion message, Device target, bool allDevices,
                          const CloudMessageServices& services, QWidget* parent = nullptr);

    bool isMine() const { return isMine_; }
    bool isTxt() const;
    // A cloud message; false for the record of a LAN transfer.
    bool isRemoteMsg() const;
    // The files of a file message; empty for a text or an unreadable payload.
    const std::vector<MsgFileData>& files() const { return files_; }

    // Opens, downloads or previews the tapped file of this message.
    void handleFileMsgTap(const MsgFileData& file);
    // Queues every failed file and every file waiting for a manual download; the count queued.
    int downloadAll();
    void showAllFiles();
    void handleCopy();
    void handleDelete();
    // Sends the text again as a new message; the failed one stays.
    void resendText();

    CustomBubble* bubble() const { return bubble_; }
    QAbstractButton* retryButton() const { return retry_; }
    QWidget* sendingIndicator() const { return sending_; }
    QAbstractButton* downloadAllButton() const { return downloadAll_; }
    QAbstractButton* viewAllButton() const { return viewAll_; }
    std::vector<ImFileItemWidget*> fileRows() const { return rows_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildTextWidget();
    QWidget* buildFileMsgWidget();
    QWidget* makeStatus();
    void openTextPreview();
    void toast(const QString& text);
    int itemWidthFor(int width) const;

    LocalMsgDataTbCompanion message_;
    Device target_;
    bool allDevices_;
    const CloudMessageServices& services_;
    bool isMine_ = true;
    QString copyContent_;
    std::vector<MsgFileData> files_;
    QWidget* item_ = nullptr;
    CustomBubble* bubble_ = nullptr;
    QAbstractButton* retry_ = nullptr;
    QWidget* sending_ = nullptr;
    QAbstractButton* downloadAll_ = nullptr;
    QAbstractButton* viewAll_ = nullptr;
    std::vector<ImFileItemWidget*> rows_;
};

}  // namespace qm
