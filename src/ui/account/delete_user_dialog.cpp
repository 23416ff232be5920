/*
 * Asks for a typed phrase before deleting the account, then runs two requests in sequence: the
 * deletion at the backend, and the logout once that succeeded. Toasts are shown on the parent
 * window when there is one, since the dialog closes at the end. Until the deletion has succeeded,
 * a wrong phrase or a refusal leaves the dialog open and the account signed in.
 */
#include "ui/account/delete_user_dialog.h"

#include "core/account/account_notifier.h"
#include "core/backend/kvo_api.h"
#include "core/i18n/translations.h"
#include "ui/account/account_navigation.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/views/theme_colors.h"
#include "ui/views/toast.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

DeleteUserDialog::DeleteUserDialog(AccountScreenServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)), phrase_(new QLabel(this)), field_(new QLineEdit(this)) {
    const Strings& strings = t();
    setWindowTitle(strings.general.reminder());
    setMinimumWidth(320);
    QVBoxLayout* column = makeDialogColumn(this, new QLabel(strings.general.reminder(), this), 20);
    auto* warning = new QLabel(strings.general.avoidMisdelete(), this);
    warning->setWordWrap(true);
    column->addWidget(warning);
    // The phrase to type, which the hint alone would keep secret.
    phrase_->setText(QStringLiteral("%1 \u201C%2\u201D").arg(strings.general.pleaseEnter(), strings.general.confirmDeleteAccount()));
    phrase_->setWordWrap(true);
    phrase_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(phrase_);
    field_->setPlaceholderText(strings.general.pleaseEnter());
    // Read from the label, so the phrase must be set on it before this line.
    field_->setAccessibleName(phrase_->text());
    field_->setMinimumHeight(36);
    phrase_->setBuddy(field_);
    column->addWidget(field_);
    cancel_ = makeTextButton(strings.general.cancelDelete(), this);
    confirm_ = makeFilledButton(strings.general.confirm(), this);
    column->addLayout(makeButtonRow({cancel_, confirm_}));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &DeleteUserDialog::confirmDeletion);
}

// Without a parent the dialog itself carries the toast.
QWidget* DeleteUserDialog::toastAnchor() { return parentWidget() ? parentWidget() : this; }

// The text is neither trimmed nor case-folded, so a trailing blank fails the check. A mismatch
// sends nothing and keeps the field as it is for correction.
void DeleteUserDialog::confirmDeletion() {
    // Compared as typed, in the language shown now.
    if (field_->text() != t().general.confirmDeleteAccount()) return showToast(toastAnchor(), t().general.verificationFailed());
    // Shown only after the phrase matched, and taken away as soon as the deletion is answered,
    // before the logout starts.
    busy_.show(this, t().general.requesting());
    services_.api->deleteUser().then(this, [this](bool deleted) {
        busy_.dismiss();
        if (!deleted) return showToast(toastAnchor(), t().general.logoutFailed());
        showToast(toastAnchor(), t().general.logoutSuccess());
        // The logout's status is ignored: the account is already deleted, so the dialog closes and
        // the navigator returns to its first screen either way.
        services_.account->logout().then(this, [this](const Status&) {
            accept();
            backToFirstScreen(services_);
        });
    });
}

}  // namespace qm
