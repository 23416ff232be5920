/*
 * Builds the buttons, labels and dialog parts that the transfer screens share. Colours are taken
 * from the theme when a part is made or styled and written into its style sheet, so they stay as
 * they were until it is styled again. A dialog is put together in order: startDialog gives the
 * column, the caller adds its content, and addDialogButtons closes it with the button row.
 * FittedLabel is the one type with a behaviour of its own, choosing its font size anew on each
 * resize.
 */
#include "ui/transfer/transfer_widgets.h"

#include "core/i18n/translations.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/views/activatable.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

QColor contentColorOn(const QColor& background) {
    // Lightness is the mean of the strongest and the weakest channel. For kErrorRed that is (186 +
    // 26) / 2 = 106 of 255, about 0.42, so the text on it is white.
    return background.lightnessF() > 0.6 ? QColor(0x1B, 0x1B, 0x1F) : QColor(Qt::white);
}

QPushButton* makeTransferButton(const QString& text, IconKind icon, ButtonTone tone, QWidget* parent) {
    const ThemeColors colors = themeColors(parent);
    QColor foreground = colors.primary;
    QColor background = Qt::transparent;
    switch (tone) {
        case ButtonTone::primary:
            foreground = contentColorOn(colors.primary);
            background = colors.primary;
            break;
        case ButtonTone::error:
            foreground = contentColorOn(kErrorRed);
            background = kErrorRed;
            break;
        case ButtonTone::plain:
            foreground = colors.onBackground;
            background = colors.inputFill;
            break;
        case ButtonTone::text: break;
    }
    auto* button = new QPushButton(makeIcon(icon, foreground), text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(18, 18));
    // A text button has a transparent ground, and darkening that leaves it transparent. It gets a
    // faint tint of the primary colour instead, or hovering would show nothing.
    const QColor hover = tone == ButtonTone::text ? withOpacity(colors.primary, 0.10) : background.darker(110);
    // At the minimum height the button is 24 + 2 * 6 = 36 px tall, so a radius of 18 px makes its
    // ends half circles. Change the height, the padding and the radius together.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 18px; min-height: 24px; padding: 6px 20px;"
                                         " font-weight: 600; color: %1; background: %2; }"
                                         " QPushButton:hover { background: %3; }"
                                         " QPushButton:disabled { color: %4; background: %5; }")
                              .arg(cssColor(foreground), cssColor(background), cssColor(hover), cssColor(colors.muted),
                                   cssColor(tone == ButtonTone::text ? QColor(Qt::transparent) : colors.inputFill)) +
                          // The focus ring takes the place of two pixels of padding: the button keeps its size.
                          focusRingRule(QStringLiteral("QPushButton"), button) + QStringLiteral(" QPushButton:focus { padding: 4px 18px; }"));
    return button;
}

// Sets the dialog's layout, so it is called once per dialog: Qt refuses a second layout on the
// same widget.
QVBoxLayout* startDialog(QDialog* dialog, const QString& title) {
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(380);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 22, 24, 14);
    column->setSpacing(12);
    auto* heading = new QLabel(title, dialog);
    setTextStyle(heading, 20, QFont::DemiBold);
    column->addWidget(heading);
    return column;
}

QLabel* makeErrorLine(const QString& objectName, QWidget* parent) {
    auto* line = new QLabel(parent);
    line->setObjectName(objectName);
    line->setWordWrap(true);
    // Plain text keeps characters such as < in a message from being read as markup.
    line->setTextFormat(Qt::PlainText);
    setTextStyle(line, 13, QFont::Normal, kErrorRed);
    line->hide();
    return line;
}

DialogButtons addDialogButtons(QDialog* dialog, QVBoxLayout* column) {
    // The row has no parent until addLayout hands it to the column; the buttons belong to the
    // dialog from the start. The stretch in front pushes them to the trailing end.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    const DialogButtons buttons{makeTextButton(t().general.cancel(), dialog), makeTextButton(t().general.confirm(), dialog)};
    for (QPushButton* button : {buttons.cancel, buttons.confirm}) {
        button->setAutoDefault(false);  // Enter belongs to the dialog's fields
        row->addWidget(button);
    }
    column->addLayout(row);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons;
}

// The focus policy is read once, here. A badge that is to be a Tab stop needs its policy set
// before this call, or it gets no ring.
void styleBadge(QWidget* badge) {
    const ThemeColors colors = themeColors(badge);
    const QString kind = QString::fromLatin1(badge->metaObject()->className());
    QString sheet = QStringLiteral("%1 { color: %2; background: %3; border: none; border-radius: 6px; padding: 2px 8px; font-size: %4; }")
                        .arg(kind, cssColor(colors.onBackground), cssColor(colors.inputFill), cssFontSize(14));
    // A badge that can be pressed shows the focus ring in place of two pixels of padding, keeping its size.
    if (badge->focusPolicy() & Qt::TabFocus)
        sheet += focusRingRule(kind, badge) + QStringLiteral(" %1:focus { padding: 0px 6px; }").arg(kind);
    badge->setStyleSheet(sheet);
}

FittedLabel::FittedLabel(const QString& text, int pixelSize, QWidget* parent)
    : QLabel(text, parent), pixelSize_(pixelSize), shownSize_(pixelSize) {
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setTextStyle(this, pixelSize);
}

// A width of 0 lets a layout make the label narrower than its text. With QLabel's own hint the
// layout would hold it at the text's width, and there would be nothing to fit.
QSize FittedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void FittedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

// Measures at the full size and not at the one shown, so a label that shrank can grow back when
// there is room again. Example: at 40 px a text 400 wide in a room of 300 gets 40 * 300 / 400 = 30
// px; in a room of 50 it would get 5 and is held at 8, where it may be cut off.
void FittedLabel::fit() {
    QFont font = this->font();
    setDesignSize(font, pixelSize_);
    const int natural = QFontMetrics(font).horizontalAdvance(text());
    // At least 1 even before the label has a real width. The division below runs only when the
    // text is wider than this, so it can't divide by zero, not even for an empty text.
    const int room = std::max(1, contentsRect().width());
    const int size = natural <= room ? pixelSize_ : std::max(8, pixelSize_ * room / natural);
    // Setting a font can make the layout resize the label again. Stopping at an unchanged size
    // ends that round.
    if (size == shownSize_) return;
    shownSize_ = size;
    setDesignSize(font, size);
    setFont(font);
}

}  // namespace qm
