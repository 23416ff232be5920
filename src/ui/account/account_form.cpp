/*
 * Supplies the shared building blocks of the account pages: a busy veil, a line field with a
 * button inside, and helpers that build labelled fields, greetings, wide buttons and the scrolling
 * column. The helpers return widgets owned by the parent they are given, so a page only has to
 * place them. The field with the button computes its own layout and repeats that whenever its size
 * or direction changes.
 */
#include "ui/account/account_form.h"

#include "core/i18n/translations.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/views/loading_overlay.h"
#include "ui/views/responsive.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {

void BusyVeil::show(QWidget* anchor, const QString& text) {
    // Removing the previous veil first means this object holds at most one.
    dismiss();
    overlay_ = LoadingOverlay::showOver(anchor, text);
}

void BusyVeil::dismiss() {
    // The QPointer turns null if the overlay was already destroyed, for example with its window,
    // so calling this again or late does nothing.
    if (overlay_) LoadingOverlay::dismiss(overlay_);
    overlay_.clear();
}

TrailingButtonField::TrailingButtonField(QWidget* parent) : QLineEdit(parent), button_(new QToolButton(this)) {
    const ThemeColors colors = themeColors(this);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setFocusPolicy(Qt::StrongFocus);
    button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The transparent border reserves its pixel in advance, so the button does not change size
    // when focus colours it.
    button_->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid transparent; border-radius: 6px; padding: 2px 6px;"
                                          " color: %1; background: transparent; font-weight: 600; }"
                                          " QToolButton:focus { border-color: %1; }"
                                          " QToolButton:hover { background: %2; }")
                               .arg(cssColor(colors.primary), cssColor(withOpacity(colors.primary, 0.10))));
    setMinimumHeight(40);
}

void TrailingButtonField::placeButton() {
    const QSize size = button_->sizeHint();
    const int margin = 4;
    // Computed for left to right and then mirrored. In a field of 300 by 40 with a button of 60 by
    // 28, x is 300 - 60 - 4 = 236 and y is 6; right to left, visualRect moves x to 4. The text
    // margin is 60 + 8 = 68 on the button's side.
    const QRect logical(width() - size.width() - margin, (height() - size.height()) / 2, size.width(), size.height());
    button_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), logical));
    // The text stays clear of the button on whichever side it sits.
    const int room = size.width() + 2 * margin;
    if (layoutDirection() == Qt::LeftToRight) setTextMargins(0, 0, room, 0);
    else setTextMargins(room, 0, 0, 0);
}

void TrailingButtonField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    placeButton();
}

void TrailingButtonField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // A change of direction need not resize the field, so resizeEvent alone would leave the button
    // on the old side.
    if (event->type() == QEvent::LayoutDirectionChange) placeButton();
}

// Takes `field` over: it becomes a child of the returned box and is destroyed with it.
QWidget* labeledField(const QString& label, const QString& hint, QLineEdit* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* title = new QLabel(label, box);
    setTextStyle(title, 13, QFont::DemiBold, themeColors(box).muted);
    title->setBuddy(field);
    column->addWidget(title);
    field->setParent(box);
    field->setPlaceholderText(hint);
    field->setAccessibleName(label);
    field->setAccessibleDescription(hint);
    field->setMinimumHeight(40);
    column->addWidget(field);
    return box;
}

QWidget* makeGreeting(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(2);
    for (const QString& line : {t().general.hi(), t().general.welcomeToQuillmoss()}) {
        auto* label = new QLabel(line, box);
        label->setWordWrap(true);
        setTextStyle(label, 24, QFont::Bold);
        column->addWidget(label);
    }
    return box;
}

QPushButton* makeWideButton(const QString& text, QWidget* parent) {
    QPushButton* button = makeFilledButton(text, parent);
    button->setAccessibleName(text);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setMinimumHeight(40);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// `page` must not have a layout yet, as this installs one. Its margins are zero so that the list
// fills the page; the padding is given to the list instead.
ResponsiveListView* makeFormColumn(QWidget* page, const QString& name) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* list = new ResponsiveListView(480, QMargins(16, 8, 16, 16), QMargins(24, 16, 24, 24), page);
    list->setListName(name);
    column->addWidget(list);
    return list;
}

// This is only a hint to input methods: typing on a real keyboard or pasting can still enter other
// characters, so the text needs its own check.
void useNumberKeyboard(QLineEdit* field) { field->setInputMethodHints(Qt::ImhDigitsOnly); }

}  // namespace qm
