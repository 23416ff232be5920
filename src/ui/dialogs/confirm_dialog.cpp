/*
 * Asks a yes-or-no question without blocking the caller. The constructor builds the window and
 * ties its two buttons to reject() and accept(). ask() and answer() open it on the heap, let it
 * delete itself on closing and differ in the reply: ask() runs a callback on yes alone, while
 * answer() fulfils a future with yes or no.
 */
#include "ui/dialogs/confirm_dialog.h"

#include "core/i18n/translations.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/views/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

ConfirmDialog::ConfirmDialog(const QString& title, const QString& text, bool destructive, QWidget* parent,
                             const ConfirmLabels& labels)
    : QDialog(parent), title_(new QLabel(title, this)) {
    const Strings& strings = t();
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);
    setMinimumWidth(300);
    setMaximumWidth(480);
    title_->setTextFormat(Qt::PlainText);  // a title may carry a peer's alias
    QVBoxLayout* column = makeDialogColumn(this, title_, 18);
    if (!text.isEmpty()) {
        auto* body = new QLabel(text, this);
        body->setObjectName(QStringLiteral("confirmText"));
        body->setWordWrap(true);
        body->setTextFormat(Qt::PlainText);
        column->addWidget(body);
    }
    cancel_ = makeTextButton(labels.no.value_or(strings.general.cancel()), this);
    confirm_ = makeTextButton(labels.yes.value_or(strings.general.confirm()), this);
    if (destructive) {
        // Recolours by text: the primary colour in the button's own sheet is swapped for the error
        // colour. If the sheet does not spell that colour as cssColor() does, nothing changes.
        confirm_->setStyleSheet(confirm_->styleSheet().replace(cssColor(themeColors(this).primary), cssColor(themeColors(this).error)));
    }
    QHBoxLayout* buttons = makeButtonRow({cancel_, confirm_});
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
    // trigger one without a deliberate choice.
    for (QPushButton* button : {cancel_, confirm_}) button->setAutoDefault(false);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
}

ConfirmDialog* ConfirmDialog::ask(QWidget* parent, const QString& title, const QString& text, bool destructive,
                                  std::function<void()> onYes) {
    auto* dialog = new ConfirmDialog(title, text, destructive, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, dialog, [onYes = std::move(onYes)] {
        if (onYes) onYes();
    });
    dialog->open();
    dialog->cancelButton()->setFocus();
    return dialog;
}

Future<bool> ConfirmDialog::answer(QWidget* parent, const QString& title, const QString& text,
                                  const ConfirmLabels& labels) {
    auto [future, promise] = Future<bool>::make();
    auto* dialog = new ConfirmDialog(title, text, false, parent, labels);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // finished() comes for accept and reject alike, and Escape and closing end in reject, so these
    // too give an answer, false.
    connect(dialog, &QDialog::finished, dialog, [promise](int result) { promise.set(result == QDialog::Accepted); });
    dialog->open();
    dialog->cancelButton()->setFocus();
    return future;
}

}  // namespace qm
