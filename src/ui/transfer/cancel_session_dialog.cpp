/*
 * Builds the sheet that asks whether to cancel a transfer and turns its result into a bool for the
 * caller. Both buttons end the dialog through accept or reject, and ask forwards that result from
 * the finished signal.
 */
#include "ui/transfer/cancel_session_dialog.h"

#include "core/i18n/translations.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/transfer/transfer_widgets.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace qm {

CancelSessionDialog::CancelSessionDialog(QWidget* parent)
    : CustomBottomSheet(t().dialogs.cancelSession.title(), t().dialogs.cancelSession.content(), nullptr, parent) {
    const Strings& strings = t();
    auto* row = new QWidget(this);
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 8, 0, 0);
    continue_ = makeTextButton(strings.general.continueStr(), row);
    cancel_ = makeTransferButton(strings.general.cancel(), IconKind::close, ButtonTone::primary, row);
    // Spread evenly: equal room before, between and after the two buttons.
    buttons->addStretch(1);
    buttons->addWidget(continue_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    layout()->addWidget(row);
    // Continuing rejects, because the question is whether to cancel; it gives the same result as
    // dismissing the sheet.
    connect(continue_, &QPushButton::clicked, this, &QDialog::reject);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::accept);
}

// Returns at once, since open does not block. The sheet deletes itself on closing, so the returned
// pointer must not be used after that. The callback must hold a function, as calling an empty one
// throws.
CancelSessionDialog* CancelSessionDialog::ask(QWidget* parent, std::function<void(bool)> answered) {
    auto* sheet = new CancelSessionDialog(parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, sheet,
            [answered = std::move(answered)](int result) { answered(result == QDialog::Accepted); });
    sheet->open();
    return sheet;
}

}  // namespace qm
