#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QToolButton;

namespace qm {

class TextPreviewWidget;

// Writes a text to the clipboard the way the user's own copy does: the clipboard watcher keeps
// running, so a synced clipboard passes it on.
using TextCopier = std::function<void(const QString&)>;
void copyTextToClipboard(const QString& text);

// A whole text message: selectable, web addresses tappable, copied with the bar's copy button.
class TextPreviewPage : public QWidget {
    Q_OBJECT
public:
    explicit TextPreviewPage(const QString& text, TextCopier copy = copyTextToClipboard, QWidget* parent = nullptr);

    static QString title();
    // The bar's action at its right end: the copy button.
    QToolButton* copyButton() const { return copyButton_; }
    TextPreviewWidget* textWidget() const { return textWidget_; }

private:
    QString text_;
    TextCopier copy_;
    QToolButton* copyButton_;
    TextPreviewWidget* textWidget_;
};

}  // namespace qm
