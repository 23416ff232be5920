#pragma once

#include "ui/views/icons.h"
#include "ui/views/url_text.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace qm {

// A message text: selectable, web addresses tappable, at most `maxLines` lines; a longer text is
// cut and followed by "… " and a tappable `t.general.more`.
class MessageTextBody : public QWidget {
    Q_OBJECT
public:
    MessageTextBody(const QString& text, int maxLines, CommonSelectionArea::MenuBuilder menuBuilder,
                    std::function<void()> onMore, QWidget* parent = nullptr);

    bool isCut() const;
    CommonSelectionArea* textView() const { return text_; }
    QLabel* moreLink() const { return more_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int fullTextHeight(int width) const;
    int maxTextHeight() const;

    CommonSelectionArea* text_;
    QLabel* more_;
    int maxLines_;
    int naturalWidth_;
};

// An icon beside a text, as the video and file bubbles show them.
class IconTextRow : public QWidget {
    Q_OBJECT
public:
    IconTextRow(IconKind icon, const QString& text, const QColor& color, QWidget* parent = nullptr);

    // A smaller, fainter line under the text (a file's size).
    void setDetail(const QString& detail);

    QLabel* textLabel() const { return text_; }
    QLabel* detailLabel() const { return detail_; }  // null until a detail is set
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The height of the text and the detail under it at that width.
    int textBlockHeight(int textWidth) const;

    static constexpr int kIcon = 28;
    static constexpr int kGap = 8;
    static constexpr int kDetailGap = 2;
    QLabel* icon_;
    QLabel* text_;
    QLabel* detail_ = nullptr;
    QColor color_;
};

// A received or sent picture: the image file with rounded corners, decoded off the application
// thread, or a text telling why there is none. Its box keeps one aspect, so its height is known
// before the picture is decoded.
class ImageItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 220;
    static constexpr int kHeight = 160;

    // `path` none: `missingText` is shown instead of a picture.
    ImageItem(std::optional<QString> path, QString missingText, QWidget* parent = nullptr);

    // The text shown instead of the picture, empty while the picture is shown or loading.
    QString shownText() const;
    bool isLoaded() const { return loaded_; }

    QSize sizeHint() const override { return {kWidth, kHeight}; }
    QSize minimumSizeHint() const override { return {kWidth / 4, kHeight / 4}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * kHeight / kWidth; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> path_;
    QString missingText_;
    QImage image_;
    bool loaded_ = false;
};

// A small wave of three dots, moving while shown: a message being sent.
class WaveDots : public QWidget {
    Q_OBJECT
public:
    explicit WaveDots(const QColor& color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {28, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor color_;
    QTimer tick_;
    int phase_ = 0;
};

}  // namespace qm
