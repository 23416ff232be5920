#pragma once

#include <QLabel>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

namespace qm {

// The rich-text rule that marks web addresses (http, https, ftp, ftps) and makes them tappable.
class RegExpUrlText {
public:
    static const QRegularExpression& regExp();

    // The span of one match at `start`: the matched address as a link, blue, 16 px, over `style`
    // (a CSS declaration list; none keeps the surrounding look).
    static QString finishText(int start, const QString& match, const std::optional<QString>& style);
};

// Builds rich text from plain text with its one rule: every web address becomes a link.
class MyRegExpSpecialTextSpanBuilder {
public:
    static QString build(const QString& text, const std::optional<QString>& style = std::nullopt);
};

// A read-only text whose words can be marked and copied, with the caller's context menu, and
// whose web addresses call `onTap` with the address.
class CommonSelectionArea : public QLabel {
    Q_OBJECT
public:
    using MenuBuilder = std::function<void(class QMenu& menu, const QString& selectedText)>;

    CommonSelectionArea(const QString& plainText, MenuBuilder menuBuilder, std::function<void(const QString&)> onTap,
                        QWidget* parent = nullptr);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    MenuBuilder menuBuilder_;
};

}  // namespace qm
