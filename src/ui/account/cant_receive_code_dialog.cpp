/*
 * Builds the help dialog with the support group's number and opens it without blocking the caller.
 * Both buttons end in `finished`, which completes the future that `handleCantReceiveCode`
 * returned.
 */
#include "ui/account/cant_receive_code_dialog.h"

#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/views/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

CantReceiveCodeDialog::CantReceiveCodeDialog(const AccountScreenServices& services, QWidget* parent)
    : QDialog(parent), text_(new QLabel(this)) {
    const Strings& strings = t();
    setWindowTitle(strings.general.cantFindCode());
    setMinimumWidth(320);
    QVBoxLayout* column = makeDialogColumn(this, new QLabel(strings.general.cantFindCode(), this), 20);
    // The number goes through `isolateValue`, which sets it apart from the translated sentence
    // around it.
    text_->setText(strings.general.joinQqGroupFeedback() + isolateValue(services.supportGroupNumber));
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text_);
    close_ = makeTextButton(strings.general.close(), this);
    copy_ = makeTextButton(strings.general.copyGroupNumber(), this);
    column->addLayout(makeButtonRow({close_, copy_}));
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    // Number and copy function are captured by value, so the button does not depend on the
    // caller's `services` living on. An empty `copyText` falls back to the system clipboard.
    connect(copy_, &QPushButton::clicked, this, [this, number = services.supportGroupNumber, copy = services.copyText] {
        if (copy) copy(number);
        else QGuiApplication::clipboard()->setText(number);
        // The toast outlives the dialog on the window below it.
        showToast(parentWidget() ? parentWidget() : this, t().general.copySuccess());
        accept();
    });
}

// `open` returns at once, so the future is still pending when the caller gets it. The status is
// the same default one whether the number was copied or the dialog dismissed; callers learn only
// that it closed.
Future<Status> handleCantReceiveCode(QWidget* context, const AccountScreenServices& services) {
    auto [closed, promise] = Future<Status>::make();
    auto* dialog = new CantReceiveCodeDialog(services, context);
    // The dialog has no other owner that closes it: it deletes itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, [promise] { promise.set(Status()); });
    dialog->open();
    return closed;
}

}  // namespace qm
