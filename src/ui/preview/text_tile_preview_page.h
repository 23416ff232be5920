#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace qm {

// A text file read as UTF-8 and shown selectable; the bar's copy button copies it once read.
class TextTilePreviewPage : public QWidget {
    Q_OBJECT
public:
    explicit TextTilePreviewPage(std::optional<QString> path, QWidget* parent = nullptr);

    static QString title();
    QToolButton* copyButton() const { return copyButton_; }
    // The file's text once read; none while reading and after a failed read.
    const std::optional<QString>& text() const { return text_; }
    // Says why there is no text: the file is missing or could not be read.
    QLabel* notice() const { return notice_; }
    QPlainTextEdit* textView() const { return textView_; }

signals:
    // The read has ended, with or without a text.
    void readFinished();

private:
    void read(const QString& path);
    void showResult(const QString& path, std::optional<QString> text);
    void copy();

    std::optional<QString> text_;
    QToolButton* copyButton_;
    QLabel* notice_;
    QPlainTextEdit* textView_;
};

}  // namespace qm
