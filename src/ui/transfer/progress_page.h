#pragma once

#include "core/lan/file_dto.h"
#include "core/lan/receive_session.h"
#include "core/lan/send_session_state.h"
#include "ui/shell/shell_navigator.h"
#include "ui/transfer/transfer_services.h"

#include <QSet>
#include <QTimer>
#include <QWidget>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListView;
class QPushButton;
class QStackedLayout;

namespace qm {

class CustomProgressBar;
class DisplayWakeLock;
class ProgressFileModel;
struct ProgressFileRow;
struct ProgressTotals;

// One running LAN transfer, incoming or outgoing: a row per offered file with its state or bar,
// and a card with the overall state, bar, counts, speed and remaining time, and the button that
// cancels the transfer or, once it is over, ends it. The display is kept awake while it is shown.
class ProgressPage : public QWidget, public BackHandler {
    Q_OBJECT
public:
    // Progress reports are drawn at most ten times a second: a session of many small files reports
    // far more often, and every redraw walks the session's rows.
    static constexpr int kRefreshIntervalMs = 100;

    // Speed and remaining time are shown from this many transferred bytes on.
    static constexpr qint64 kSpeedThreshold = 512'000;
    // The remaining time is recomputed at most this often.
    static constexpr qint64 kRemainingTimeRefreshMs = 1000;

    ProgressPage(TransferServices services, bool withAppBar, bool cancelOnLeave, QString sessionId,
                 QWidget* parent = nullptr);
    ~ProgressPage() override;

    // "Receiving" while the shown session is the receive session, else "Sending".
    QString title() const;

    // Back asks before cancelling a running transfer and leaves only when it ended; a screen that
    // does not cancel on leave lets a sending or failed session go on and leaves at once.
    void handleBack() override;

    QLabel* headerTitle() const { return headerTitle_; }
    QLabel* sessionLabel() const { return sessionLabel_; }
    QLabel* countLabel() const { return count_; }
    QLabel* sizeLabel() const { return size_; }
    QLabel* speedLabel() const { return speed_; }
    QLabel* errorLabel() const { return error_; }
    QPushButton* detailsButton() const { return details_; }
    QPushButton* endButton() const { return end_; }
    QPushButton* returnButton() const { return return_; }
    QListView* fileList() const { return list_; }
    ProgressFileModel* fileModel() const { return model_; }
    CustomProgressBar* totalBar() const { return totalBar_; }
    bool keepsDisplayAwake() const { return wakeLock_ != nullptr; }
    // The session it was opened for is no longer there (closed, or replaced by the next offer).
    bool sessionGone() const { return !sessionView(); }
    const QString& sessionId() const { return sessionId_; }
    // Why the session ended, shown above the return button once it is gone.
    void showEndReason(const QString& text);
    QLabel* endReasonLabel() const { return endReason_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The shown session read through one lens: the receive session of this id when the server has
    // it open, else the send session under the id.
    struct SessionView {
        SessionStatus status = SessionStatus::waiting;
        std::optional<qint64> startTime;
        std::optional<qint64> endTime;
        bool receiving = false;
    };
    std::optional<SessionView> sessionView() const;
    const ReceiveSessionState* receiveSession() const;
    const SendSessionState* sendSession() const;
    qint64 now() const;

    void start();
    void scheduleRefresh();
    void refresh();
    ProgressTotals refreshRows(const SessionView& view);  // answers the card's totals
    ProgressFileRow rowAt(const SessionView& view, std::size_t position) const;
    void onRowClicked(const QModelIndex& index);
    void confirmAndEnd(std::function<void(bool)> done);
    void popSelf();

    TransferServices services_;
    const bool withAppBar_;
    const bool cancelOnLeave_;
    const QString sessionId_;

    std::vector<FileDto> shownFiles_;
    // The file list the rows were last drawn from, and the files whose progress moved since: a
    // redraw looks only at what differs.
    ReceivingFiles drawnReceived_;
    SendingFileList drawnSent_;
    std::optional<bool> drawnReceiving_;  // none before the first rows
    std::optional<SessionStatus> drawnStatus_;
    QSet<QString> progressed_;
    QSet<QString> acceptedFileIds_;
    qint64 expectedBytes_ = std::numeric_limits<qint64>::max();  // not known yet
    std::optional<QString> remainingTimeText_;
    qint64 remainingTimeStamp_ = 0;
    bool detailsShown_ = true;
    bool started_ = false;
    std::unique_ptr<DisplayWakeLock> wakeLock_;
    QTimer refreshTimer_;

    QStackedLayout* pages_;
    QLabel* headerTitle_ = nullptr;
    QWidget* destinationRow_ = nullptr;
    QPushButton* destination_ = nullptr;
    QLabel* error_;
    QListView* list_;
    ProgressFileModel* model_;
    QLabel* sessionLabel_;
    CustomProgressBar* totalBar_;
    QWidget* detailsBox_;
    QLabel* count_;
    QLabel* size_;
    QLabel* speed_;
    QPushButton* details_;
    QPushButton* end_;
    QLabel* endReason_;
    QPushButton* return_;
    std::optional<SessionStatus> announcedStatus_;
};

}  // namespace qm
