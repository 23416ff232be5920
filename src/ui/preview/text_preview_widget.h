#pragma once

#include "ui/preview/special_text_tap.h"
#include "ui/views/url_text.h"

#include <QString>

#include <functional>
#include <optional>

namespace qm {

// What shows after "… " when a text is cut: a tappable word (e.g. "more") and what it does.
struct TextOverflowAction {
    QString label;
    std::function<void()> onTap;
};

// A message text at 16 px: selectable, web addresses highlighted and opened on a tap, cut after
// `maxLines` lines (none: the whole text) with "… " and the overflow action at the end of the
// last line.
class TextPreviewWidget : public CommonSelectionArea {
    Q_OBJECT
public:
    explicit TextPreviewWidget(const QString& text, std::optional<int> maxLines = std::nullopt,
                               std::optional<TextOverflowAction> overflow = std::nullopt,
                               MenuBuilder menuBuilder = {}, QWidget* parent = nullptr);

    const QString& fullText() const { return text_; }
    // Whether the text is cut at the current width.
    bool isCut() const { return cut_.has_value(); }
    // The link that stands for the overflow action in the shown rich text.
    static QString overflowHref();

    // How tapped web addresses are opened (the system's handler by default).
    void setUrlOpener(UrlOpener open) { open_ = std::move(open); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void linkTapped(const QString& link);
    // Where the text is cut to fit `maxLines_` lines of `width` pixels with the overflow suffix;
    // none when it fits.
    std::optional<qsizetype> cutPosition(int width) const;
    void showText();

    QString text_;
    std::optional<int> maxLines_;
    std::optional<TextOverflowAction> overflow_;
    UrlOpener open_ = systemUrlOpener();
    std::optional<qsizetype> cut_;
};

}  // namespace qm
