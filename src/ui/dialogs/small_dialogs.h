#pragma once

#include "ui/dialogs/notice_dialog.h"
#include "ui/views/decorations.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QPlainTextEdit;

namespace qm {

// Asks for a text to send as a text file; yields the text (possibly empty) or nothing when cancelled.
class MessageInputDialog : public QDialog {
    Q_OBJECT
public:
    explicit MessageInputDialog(const std::optional<QString>& initialText, QWidget* parent = nullptr);

    static std::optional<QString> ask(QWidget* parent, const std::optional<QString>& initialText = std::nullopt);

    // Set when the dialog was confirmed.
    const std::optional<QString>& typedText() const { return typed_; }
    QPlainTextEdit* field() const { return field_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    QPlainTextEdit* field_;
    QPushButton* cancel_;
    QPushButton* confirm_;
    std::optional<QString> typed_;
};

// Tells that a file could not be opened, perhaps because it was moved or deleted.
class CannotOpenFileDialog : public NoticeDialog {
    Q_OBJECT
public:
    CannotOpenFileDialog(const QString& path, QWidget* parent = nullptr);

    // The notice in the form of this platform: a dialog on desktop systems, a sheet elsewhere.
    // Returns it open (not modal-blocking), owned by `parent`.
    static QDialog* open(QWidget* parent, const QString& path);
};

// Tells that HTTPS was switched off and the transfers go unencrypted.
class EncryptionDisabledNotice : public NoticeDialog {
    Q_OBJECT
public:
    explicit EncryptionDisabledNotice(QWidget* parent = nullptr);

    // The notice in the form of this platform, open and owned by `parent`; its `finished` signal
    // tells that it was closed.
    static QDialog* open(QWidget* parent);
};

// The platforms a feature can exist on, with their display names.
enum class TargetPlatform { Android, Fuchsia, IOS, Linux, MacOS, Windows };
QString targetPlatformName(TargetPlatform platform);

// Tells that a feature exists only on the listed platforms.
class NotAvailableOnPlatformDialog : public NoticeDialog {
    Q_OBJECT
public:
    NotAvailableOnPlatformDialog(const std::vector<TargetPlatform>& platforms, QWidget* parent = nullptr);

    QStringList platformLines() const { return lines_; }

private:
    QStringList lines_;
};

// Asks for the permissions it needs in the settings; opens no settings page.
class NoPermissionDialog : public NoticeDialog {
    Q_OBJECT
public:
    explicit NoPermissionDialog(QWidget* parent = nullptr);
};

// Shows an error whose text can be marked and copied.
class ErrorDialog : public NoticeDialog {
    Q_OBJECT
public:
    ErrorDialog(const QString& errorMessage, QWidget* parent = nullptr);
};

// The sheet telling that no file is selected. Its button closes every screen above the root
// (through `popToRoot`), not only the sheet.
class NoFilesDialog : public CustomBottomSheet {
    Q_OBJECT
public:
    NoFilesDialog(std::function<void()> popToRoot, QWidget* parent = nullptr);

    QPushButton* closeButton() const { return close_; }

private:
    QPushButton* close_;
};

}  // namespace qm
