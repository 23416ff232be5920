#pragma once

#include "core/drive/pan_info.h"
#include "core/drive/webdav_client.h"
#include "core/drive/webdav_entry.h"
#include "ui/drive/drive_screen_services.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace qm {

// Asks for a folder name. Confirming hands the typed text (as typed) to `onConfirm`, which
// closes the dialog by calling the `finish` it is given, or leaves it open after a failure.
class PanFolderNameDialog : public QDialog {
    Q_OBJECT
public:
    using OnConfirm = std::function<void(const QString& name, std::function<void()> finish)>;

    PanFolderNameDialog(bool isEdit, const QString& prefill, OnConfirm onConfirm, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }
    void setOnConfirm(OnConfirm onConfirm) { onConfirm_ = std::move(onConfirm); }

private:
    void confirm();

    QLineEdit* field_;
    QPushButton* cancel_;
    QPushButton* confirm_;
    OnConfirm onConfirm_;
};

// Shows the drive editor for the drive, or for a new one; it closes itself once saved or deleted.
void createOrEditPanDialog(const DriveScreenServices& services, const std::optional<UserPanInfo>& drive = std::nullopt);

// Folder operations of a drive, each behind its dialog, with the busy veil, a toast and the shown
// folder listed again. A listed folder or file is always reached by its listing entry's own path.

// Creates a folder in the shown one (`listed` absent, not `isEdit`), renames the shown folder
// (`isEdit`, `listed` absent; its parent is shown then) or renames the listed folder (`isEdit`).
void createOrEditPanFolder(const DriveScreenServices& services, const WebDavClient& client, QWidget* context, bool isEdit,
                           const std::optional<WebDavEntry>& listed = std::nullopt);
// Deletes the shown folder (`listed` absent; its parent is shown then) or the listed folder.
void deletePanFolder(const DriveScreenServices& services, const WebDavClient& client, QWidget* context,
                     const std::optional<WebDavEntry>& listed = std::nullopt);
void deletePanFile(const DriveScreenServices& services, const WebDavClient& client, QWidget* context,
                   const WebDavEntry& listed);

}  // namespace qm
