#pragma once

#include "ui/account/account_form.h"
#include "ui/account/account_screen_services.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qm {

// Deletes the account once the user typed the confirmation phrase of the current language,
// exactly; the dialog names the phrase. Cancel closes it with the result false.
class DeleteUserDialog : public QDialog {
    Q_OBJECT
public:
    DeleteUserDialog(AccountScreenServices services, QWidget* parent = nullptr);

    void confirmDeletion();

    QLabel* phraseLabel() const { return phrase_; }
    QLineEdit* field() const { return field_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    // Toasts go to the window under the dialog, where they outlive it.
    QWidget* toastAnchor();

    AccountScreenServices services_;
    QLabel* phrase_;
    QLineEdit* field_;
    QPushButton* cancel_;
    QPushButton* confirm_;
    BusyVeil busy_;
};

}  // namespace qm
