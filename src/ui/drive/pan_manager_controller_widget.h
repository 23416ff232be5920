#pragma once

#include "core/drive/pan_file_state.h"
#include "core/drive/webdav_client.h"
#include "ui/drive/drive_screen_services.h"

#include <QPushButton>
#include <QTimer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace qm {

class CustomProgressBar;

// The bar above a drive's file list: a button for the shown folder and each one above it, the
// numbers of folders and files, the running transfer of the drive's worker, and create, delete
// and rename of the shown folder (the last two away from the root).
class PanManagerControllerWidget : public QWidget {
    Q_OBJECT
public:
    PanManagerControllerWidget(DriveScreenServices services, WebDavClient client, QWidget* parent = nullptr);

    // The state of the task the drive's worker runs, while it runs.
    PanFileStateRef runningTransfer() const;

    QList<QPushButton*> breadcrumbButtons() const;
    QLabel* folderCount() const { return folders_; }
    QLabel* fileCount() const { return files_; }
    QWidget* transferBadge() const { return badge_; }
    QToolButton* createButton() const { return create_; }
    QToolButton* deleteButton() const { return delete_; }
    QToolButton* renameButton() const { return rename_; }

private:
    void rebuild();
    void rebuildBadge();

    DriveScreenServices services_;
    WebDavClient client_;
    QHBoxLayout* crumbs_;
    QString crumbsPath_;
    QLabel* folders_;
    QLabel* files_;
    QPushButton* badge_;
    QLabel* badgeText_;
    CustomProgressBar* badgeBar_;
    QToolButton* create_;
    QToolButton* delete_;
    QToolButton* rename_;
    QTimer badgeTimer_;  // progress redraws the badge at most ten times a second
};

}  // namespace qm
