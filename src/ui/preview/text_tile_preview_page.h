#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace qm {

// A text file read as UTF-8 and shown selectable; the bar's copy button copies it once read. Only
// the file's first bytes are read and shown, with a line saying so when there is more: a text
// view laid out on the window's thread cannot take a file of any size.
class TextTilePreviewPage : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kShownBytes = 2 * 1024 * 1024;

    explicit TextTilePreviewPage(std::optional<QString> path, QWidget* parent = nullptr);

    static QString title();
    QToolButton* copyButton() const { return copyButton_; }
    // The file's text once read; none while reading and after a failed read.
    const std::optional<QString>& text() const { return text_; }
    // Says why there is no text: the file is missing or could not be read.
    QLabel* notice() const { return notice_; }
    // Says that only the file's start is shown; hidden when the whole file is.
    QLabel* cutNotice() const { return cutNotice_; }
    QPlainTextEdit* textView() const { return textView_; }

signals:
    // The read has ended, with or without a text.
    void readFinished();

private:
    void read(const QString& path);
    struct Read {
        QString text;
        qint64 shownBytes = 0;
        qint64 fileBytes = 0;
    };
    static std::optional<Read> readStart(const QString& path);
    void showResult(const QString& path, std::optional<Read> read);
    void copy();

    std::optional<QString> text_;
    QToolButton* copyButton_;
    QLabel* notice_;
    QLabel* cutNotice_;
    QPlainTextEdit* textView_;
};

}  // namespace qm
