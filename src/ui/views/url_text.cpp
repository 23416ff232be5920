/*
 * Turns plain text into HTML with links and shows it in a selectable label. The builder walks the
 * matches in order, escapes the text between them and has each match wrapped as a link. A tapped
 * link comes back to the caller through the callback.
 */
#include "ui/views/url_text.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace qm {

const QRegularExpression& RegExpUrlText::regExp() {
    static const QRegularExpression expression(QStringLiteral(
        R"(((((H|h)(T|t)|(F|f))(T|t)(P|p)((S|s)?))\://)(www.|[a-zA-Z0-9].)[a-zA-Z0-9\-\.]+\.[a-zA-Z]{2,6}(\:[0-9]{1,5})*(/($|[a-zA-Z0-9\.\,\;\?\'\\\+&amp;%\$#\=~_\-@]+))*)"));
    return expression;
}

QString RegExpUrlText::finishText(int, const QString& match, const std::optional<QString>& style) {
    // Without a style the CSS stays empty and the link keeps the label's look. With one, the blue
    // comes last and so wins over a colour in the style.
    const QString css = style ? *style + QStringLiteral(";color:blue;font-size:16px") : QString();
    // The three values go in with a single arg call, so a "%2" inside the address is not taken for
    // a placeholder.
    return QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>")
        .arg(match.toHtmlEscaped(), css, match.toHtmlEscaped());
}

QString MyRegExpSpecialTextSpanBuilder::build(const QString& text, const std::optional<QString>& style) {
    QString html;
    qsizetype last = 0;
    QRegularExpressionMatchIterator matches = RegExpUrlText::regExp().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // For a match from 4 to 20, characters 0 to 3 are escaped here and the next piece starts
        // at 20.
        html += text.mid(last, match.capturedStart() - last).toHtmlEscaped();
        html += RegExpUrlText::finishText(static_cast<int>(match.capturedStart()), match.captured(), style);
        last = match.capturedEnd();
    }
    html += text.mid(last).toHtmlEscaped();
    // Escaping leaves line feeds alone, and rich text would show them as spaces.
    html.replace(u'\n', QStringLiteral("<br>"));
    return html;
}

CommonSelectionArea::CommonSelectionArea(const QString& plainText, MenuBuilder menuBuilder,
                                         std::function<void(const QString&)> onTap, QWidget* parent)
    : QLabel(parent), menuBuilder_(std::move(menuBuilder)) {
    // Set outright, since the text is always escaped HTML and Qt's guess could take it for plain
    // text and show the escapes.
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setText(MyRegExpSpecialTextSpanBuilder::build(plainText));
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
    setOpenExternalLinks(false);
    connect(this, &QLabel::linkActivated, this, [onTap = std::move(onTap)](const QString& link) {
        if (onTap) onTap(link);
    });
}

void CommonSelectionArea::contextMenuEvent(QContextMenuEvent* event) {
    if (!menuBuilder_) {
        QLabel::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    menuBuilder_(menu, selectedText());
    // A builder that adds nothing suppresses the menu.
    if (!menu.isEmpty()) menu.exec(event->globalPos());
}

}  // namespace qm
