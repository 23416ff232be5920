#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qm {

// Renames one offered file. It starts with the file's current name; a typed name without a "."
// gets the offered extension. Names that could not be saved below the destination (absolute,
// with a ".." part, with control characters) are refused in the dialog, which then stays open.
class FileNameInputDialog : public QDialog {
    Q_OBJECT
public:
    FileNameInputDialog(const QString& offeredName, const QString& currentName, QWidget* parent = nullptr);

    // Set once the dialog was confirmed.
    const std::optional<QString>& result() const { return result_; }
    // Takes the typed name; closes the dialog with it unless it is refused.
    void submit();

    QLineEdit* field() const { return field_; }
    QLabel* errorLabel() const { return error_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QString offeredName_;
    QLineEdit* field_;
    QLabel* error_;
    QPushButton* cancel_;
    QPushButton* confirm_;
    std::optional<QString> result_;
};

}  // namespace qm
