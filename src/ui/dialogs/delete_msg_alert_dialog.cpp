/*
 * Builds and runs the confirmation popup shown before a deletion. The constructor lays out the
 * question, the optional box and the two buttons; showEvent then sizes and centres the window,
 * while the paint and resize handlers draw and cut its rounded shape with one shared radius. Only
 * a click on the confirm button fills result_, so closing in another way leaves it empty, and
 * showDeleteMsgAlertDialog returns that value once exec() ends.
 */
#include "ui/dialogs/delete_msg_alert_dialog.h"

#include "core/i18n/translations.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/window_shape.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr int kRadius = 16;

}  // namespace

DeleteMsgAlertDialog::DeleteMsgAlertDialog(const QString& question, bool offerDeleteLocalFile, QWidget* parent)
    : QDialog(parent), question_(new QLabel(question, this)) {
    const Strings& strings = t();
    // A popup closes itself on a click outside, which is how this confirmation is dismissed.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setWindowTitle(strings.general.deleteConfirm());
    setAccessibleName(strings.general.deleteConfirm());
    setMinimumWidth(320);
    setMaximumWidth(480);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 14);
    column->setSpacing(14);
    auto* title = new QLabel(strings.general.deleteConfirm(), this);
    setTextStyle(title, 20, QFont::DemiBold);
    title->setWordWrap(true);
    column->addWidget(title);
    question_->setWordWrap(true);
    // Without this, QLabel guesses the format, and a question containing something like <b> would
    // be rendered as markup.
    question_->setTextFormat(Qt::PlainText);
    column->addWidget(question_);
    if (offerDeleteLocalFile) {
        box_ = new QCheckBox(strings.general.deleteLocalFile(), this);
        box_->setAccessibleName(strings.general.deleteLocalFile());
        column->addWidget(box_);
    }

    cancel_ = makeTextButton(strings.general.cancelDelete(), this);
    confirm_ = makeFilledButton(strings.general.confirmDelete(), this);
    QHBoxLayout* buttons = makeButtonRow({cancel_, confirm_});
    // Enter keeps what is there: deleting takes a deliberate choice of the confirm button.
    confirm_->setAutoDefault(false);
    cancel_->setDefault(true);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, [this] {
        // Stored before accept(), because accept() ends exec() and the caller then reads it. box_
        // is null when the choice was not offered, which yields deleteFiles = false.
        result_ = DeleteResult{true, box_ && box_->isChecked()};
        accept();
    });
}

void DeleteMsgAlertDialog::paintEvent(QPaintEvent*) {
    const ThemeColors colors = themeColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.outline, 1));
    painter.setBrush(colors.background);
    // The one-pixel pen is centred on the path, so the half-pixel inset keeps the outline inside
    // the window: at a width of 320 the path runs from 0.5 to 319.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void DeleteMsgAlertDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    cutWindowCorners(this, kRadius, RoundedCorners::all);
}

void DeleteMsgAlertDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The centring below uses width() and height(), so the final size must be settled first.
    adjustSize();
    if (const QWidget* host = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect frame = host->geometry();
        // Both positions are screen coordinates. A host at (100, 100) of 800 x 600 has its centre
        // at (499, 399), so a 400 x 200 dialog moves to (299, 299).
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    cancel_->setFocus();
}

std::optional<DeleteResult> showDeleteMsgAlertDialog(QWidget* parent, const QString& question,
                                                     bool offerDeleteLocalFile) {
    DeleteMsgAlertDialog dialog(question, offerDeleteLocalFile, parent);
    dialog.exec();
    return dialog.deleteResult();
}

}  // namespace qm
