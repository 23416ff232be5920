/*
 * Shows a message text with tappable addresses and, when a line limit is set, cuts it to fit the
 * current width. Each resize measures the plain text again in cutPosition(), and showText()
 * rebuilds the rich text only if the cut has moved. Taps on addresses and on the overflow word
 * both arrive in linkTapped(), which tells them apart by the link.
 */
#include "ui/preview/text_preview_widget.h"

#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QFontMetricsF>
#include <QResizeEvent>
#include <QTextLayout>

namespace qm {
namespace {

const QString kEllipsis = QStringLiteral("… ");

}  // namespace

QString TextPreviewWidget::overflowHref() { return QStringLiteral("quillmoss-overflow:"); }

TextPreviewWidget::TextPreviewWidget(const QString& text, std::optional<int> maxLines,
                                     std::optional<TextOverflowAction> overflow, MenuBuilder menuBuilder,
                                     QWidget* parent)
    : CommonSelectionArea(text, std::move(menuBuilder), [this](const QString& link) { linkTapped(link); }, parent),
      text_(text),
      maxLines_(maxLines),
      overflow_(std::move(overflow)) {
    setTextStyle(this, 16, QFont::Normal);
    setTextInteractionFlags(textInteractionFlags() | Qt::LinksAccessibleByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    // Set to the full text, so a cut does not shorten what is read aloud.
    setAccessibleName(text_);
}

void TextPreviewWidget::linkTapped(const QString& link) {
    // Checked first, because this link is no web address and would otherwise end in a toast saying
    // so.
    if (link == overflowHref()) {
        if (overflow_ && overflow_->onTap) overflow_->onTap();
        return;
    }
    onSpecialTextTap(this, link, open_);
}

void TextPreviewWidget::resizeEvent(QResizeEvent* event) {
    CommonSelectionArea::resizeEvent(event);
    if (!maxLines_) return;
    const std::optional<qsizetype> cut = cutPosition(contentsRect().width());
    // While the text fits, both are none and the text set at construction stays.
    if (cut == cut_) return;
    cut_ = cut;
    showText();
}

// Lays out the plain text paragraph by paragraph until the last allowed line. With 2 lines,
// "ab\ncd\nef" stops in the second paragraph, which starts at 3, and returns 3 + 2 = 5, keeping
// "ab\ncd".
std::optional<qsizetype> TextPreviewWidget::cutPosition(int width) const {
    if (!maxLines_ || width <= 0) return std::nullopt;
    const QString suffix = overflow_ ? kEllipsis + overflow_->label : QString();
    // A little slack for the link's own spacing in the rich text.
    const qreal suffixWidth = suffix.isEmpty() ? 0 : QFontMetricsF(font()).horizontalAdvance(suffix) + 4;
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    int lines = 0;
    qsizetype paragraphStart = 0;
    for (const QString& paragraph : text_.split(u'\n')) {
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // A limit of 0 acts like 1, since the first line already ends the count.
            if (++lines < *maxLines_) continue;
            const qsizetype lineEnd = line.textStart() + line.textLength();
            const bool more = paragraphStart + lineEnd < text_.size();
            qsizetype end = lineEnd;
            // Makes room for the suffix only if it does not fit behind the line: at width 300, a
            // line of 280 and a suffix of 60 need 340, so the cut falls near x = 240.
            if (more && line.naturalTextWidth() + suffixWidth > width) {
                end = qMin<qsizetype>(lineEnd, line.xToCursor(qMax<qreal>(0, width - suffixWidth)));
            }
            layout.endLayout();
            if (!more) return std::nullopt;
            return paragraphStart + end;
        }
        layout.endLayout();
        // The 1 is the newline that split() removed; without it later positions would fall short.
        paragraphStart += paragraph.size() + 1;
    }
    return std::nullopt;
}

void TextPreviewWidget::showText() {
    if (!cut_) {
        setText(MyRegExpSpecialTextSpanBuilder::build(text_));
        return;
    }
    // Cut before the markup is built, as the position counts characters of the plain text.
    QString html = MyRegExpSpecialTextSpanBuilder::build(text_.left(*cut_));
    if (overflow_) {
        const QColor background = withOpacity(themeColors(this).background, 0.3);
        // The last arg() call fills its three places at once, so a "%6" inside the label stays as
        // it is.
        html += QStringLiteral("<span style=\"background-color:rgba(%1,%2,%3,%4)\">%5<a href=\"%6\">%7</a></span>")
                    .arg(background.red())
                    .arg(background.green())
                    .arg(background.blue())
                    .arg(background.alpha())
                    .arg(kEllipsis.toHtmlEscaped(), overflowHref(), overflow_->label.toHtmlEscaped());
    }
    setText(html);
}

}  // namespace qm
