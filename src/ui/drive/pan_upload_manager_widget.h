#pragma once

#include "core/drive/pan_file_state.h"
#include "core/drive/webdav_client.h"
#include "ui/drive/drive_screen_services.h"

#include <QTimer>
#include <QWidget>

class QDialog;
class QVBoxLayout;

namespace qm {

// Which transfers the sheet lists.
enum class SelectSegmentInfo { upload, download };

// How one transfer reads in the sheet.
struct TransferStatus {
    QColor color;
    QString text;
    bool running = false;  // the one its worker runs now, which may be cancelled
};

// How far a transfer got: its share, at most 100 %, or the bytes moved while the total is unknown.
QString transferProgressText(const PanFileState& state);

// The uploads or the downloads of one drive in this run, newest first, with their progress and
// outcome; the running one can be cancelled.
class PanUploadManagerWidget : public QWidget {
    Q_OBJECT
public:
    PanUploadManagerWidget(DriveScreenServices services, WebDavClient client, SelectSegmentInfo kind,
                           QWidget* parent = nullptr);

    TransferStatus statusOf(const PanFileState& state) const;
    // The drive's transfers of the shown kind, newest first.
    std::vector<PanFileStateRef> shownTransfers() const;

signals:
    void closeRequested();

private:
    void rebuild();

    DriveScreenServices services_;
    WebDavClient client_;
    SelectSegmentInfo currentSelect_;
    QVBoxLayout* rows_;
    QTimer redraw_;  // progress redraws at most ten times a second
};

// The transfer sheet of the client's drive, over `context`'s window; it deletes itself when closed.
QDialog* showPanUploadManagerDialog(QWidget* context, const DriveScreenServices& services, const WebDavClient& client,
                                    SelectSegmentInfo kind);

// The 2 px line that shows whether the drive's shown folder is being read, or failed to be read.
class PanLoadingWidget : public QWidget {
    Q_OBJECT
public:
    PanLoadingWidget(const PanLoadingNotifier& loading, QString clientId, QWidget* parent = nullptr);

    // The line's colour and, while a read runs, its progress (none otherwise).
    QColor lineColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PanLoadingNotifier& loading_;
    QString clientId_;
};

}  // namespace qm
