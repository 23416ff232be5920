#pragma once

#include "core/db/pan_local_entity.h"
#include "core/drive/user_pan_state.h"
#include "ui/drive/drive_screen_services.h"

#include <QDialog>
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qm {

// The drive picker: a tile per drive, then the chosen drive's path bar and file list, and a
// button that uploads the pending file into the shown folder. The first drive is chosen once
// the sheet is shown.
class PanSelectWidget : public QWidget {
    Q_OBJECT
public:
    PanSelectWidget(DriveScreenServices services, PanLocalEntity pending, QWidget* parent = nullptr);

    // Makes the drive the chosen one and, when its password is kept here, lists its shown folder.
    void selectPan(const UserPanStateRef& drive);
    // Queues the upload of the pending file into the shown folder of the chosen drive.
    void handleResend();

    const UserPanStateRef& chosen() const { return chosen_; }
    const PanLocalEntity& pending() const { return pending_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* forwardButton() const { return forward_; }
    QList<QToolButton*> tiles() const;

signals:
    void closeRequested();

private:
    void rebuildTiles();
    void showBrowser();

    DriveScreenServices services_;
    PanLocalEntity pending_;
    UserPanStateRef chosen_;
    QPushButton* close_;
    QPushButton* forward_;
    QHBoxLayout* tiles_;
    QVBoxLayout* browser_;
    QString browsing_;  // the uuid the browser was made for
};

// Opens the drive picker as a sheet over `context`'s window for the pending upload (its
// webdavClientId is the first drive's uuid); returns the open sheet, which deletes itself when closed.
QDialog* showPanSelectDialog(QWidget* context, const DriveScreenServices& services, const PanLocalEntity& pending);

}  // namespace qm
