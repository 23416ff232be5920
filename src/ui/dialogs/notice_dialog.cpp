/*
 * Provides the plain notice dialog and the building blocks other dialogs share: themed buttons, a
 * titled column and a button row. Both button factories go through makeButton, passing a function
 * that turns the current colours into style rules, so a button can be restyled without being
 * rebuilt. NoticeDialog stacks title, body and close button, and keeps the body as a separate
 * layout so that a subclass can extend it after the base constructor has run.
 */
#include "ui/dialogs/notice_dialog.h"

#include "core/i18n/translations.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/theme_follower.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace qm {

namespace {

// `look` gives the button's own rules and its hovered background in the current theme's colours;
// they are set again when the theme changes.
QPushButton* makeButton(const QString& text, QWidget* parent,
                        std::function<std::pair<QString, QString>(const ThemeColors&)> look) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    followTheme(button, [button, look = std::move(look)] {
        const auto [style, hoverBackground] = look(themeColors(button));
        // The button's own rules come after the shared ones and so win over them. Passing both
        // strings to a single arg() call fills the places in one pass, so a percent sign inside
        // `style` is not taken for a placeholder.
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; font-weight: 600; %1 } QPushButton:hover { background: %2; }")
                                  .arg(style, hoverBackground));
    });
    return button;
}

}  // namespace

QPushButton* makeTextButton(const QString& text, QWidget* parent) {
    return makeButton(text, parent, [](const ThemeColors& colors) {
        return std::pair(QStringLiteral("border-radius: 8px; padding: 8px 14px; color: %1; background: transparent;")
                             .arg(cssColor(colors.primary)),
                         cssColor(withOpacity(colors.primary, 0.10)));
    });
}

QPushButton* makeFilledButton(const QString& text, QWidget* parent) {
    return makeButton(text, parent, [](const ThemeColors& colors) {
        // The radius is half the smallest height, 20 + 2 x 6 = 32, which gives fully round ends;
        // change these numbers together. Hovering brightens the fill in a dark theme and darkens
        // it in a light one.
        return std::pair(QStringLiteral("border-radius: 16px; min-height: 20px; padding: 6px 28px; color: %1; background: %2;")
                             .arg(cssColor(colors.onPrimary), cssColor(colors.primary)),
                         cssColor(colors.dark ? colors.primary.lighter(110) : colors.primary.darker(110)));
    });
}

QVBoxLayout* makeDialogColumn(QDialog* dialog, QLabel* title, int titleSize) {
    // Constructing the layout with the dialog installs it there, so the dialog must not have a
    // layout yet.
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 22, 24, 14);
    column->setSpacing(14);
    setTextStyle(title, titleSize, QFont::DemiBold);
    title->setWordWrap(true);
    column->addWidget(title);
    return column;
}

// The row is returned without a parent; the caller must add it to a layout, which then owns it.
// The leading stretch pushes the buttons to the end, in the order given, and none may be null.
QHBoxLayout* makeButtonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* button : buttons) {
        // Copied once, so a later setText() on the button does not update the accessible name.
        button->setAccessibleName(button->text());
        button->setFocusPolicy(Qt::StrongFocus);
        row->addWidget(button);
    }
    return row;
}

NoticeDialog::NoticeDialog(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent), title_(new QLabel(title, this)), text_(new QLabel(text, this)), body_(new QVBoxLayout) {
    setWindowTitle(title);
    setMinimumWidth(360);
    setMaximumWidth(560);
    QVBoxLayout* column = makeDialogColumn(this, title_, 20);
    text_->setWordWrap(true);
    body_->setSpacing(4);
    body_->addWidget(text_);
    // Nested above the button row, so lines a subclass adds to body() later still appear between
    // the text and the close button.
    column->addLayout(body_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    close_ = makeTextButton(t().general.close(), this);
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close_);
    column->addLayout(buttons);
}

}  // namespace qm
