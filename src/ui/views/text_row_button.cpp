#include "ui/views/text_row_button.h"

#include "ui/views/text_style.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace qm {

TextRowButton::TextRowButton(const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), title_(new QLabel(title, this)), subtitle_(new QLabel(subtitle, this)) {
    // A button keeps the height of one line by default; a title that wraps in a narrow window
    // needs the row to grow with it.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
}

QVBoxLayout* TextRowButton::textColumn(int titleSize, int subtitleSize, const QColor& subtitleColor) {
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_->setWordWrap(true);
    setTextStyle(title_, titleSize, QFont::Medium);
    subtitle_->setWordWrap(true);
    subtitle_->setTextFormat(Qt::PlainText);
    setTextStyle(subtitle_, subtitleSize, QFont::Normal, subtitleColor);
    for (QLabel* label : {title_, subtitle_}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A Chinese or English title in a right-to-left window starts next to the row's icon.
        alignToLeadingEdge(label);
        texts->addWidget(label);
    }
    return texts;
}

QSize TextRowButton::sizeHint() const { return layout()->sizeHint(); }
QSize TextRowButton::minimumSizeHint() const { return layout()->minimumSize(); }
int TextRowButton::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

}  // namespace qm
