#pragma once

#include <QWidget>

#include <cstddef>
#include <functional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qm {

class ClipboardHistoryNotifier;
struct ClipboardContent;

struct ClipboardTabServices {
    ClipboardHistoryNotifier* history = nullptr;
    // Writes a text to the clipboard with the watcher listening; false when it was not taken.
    std::function<bool(const QString& text)> copy;
};

// The history of the clipboard texts received from paired devices, newest first, thirty at a time
// (the next thirty when the list is scrolled to its end). Any change of the history shows its
// first page again. Loads the stored history when it is first shown.
class ClipboardTab : public QWidget {
    Q_OBJECT
public:
    static constexpr std::size_t kPageSize = 30;
    static constexpr qsizetype kCutLength = 500;

    explicit ClipboardTab(ClipboardTabServices services, QWidget* parent = nullptr);

    // Up to 500 characters whole; a longer text as its first 500 followed by "...".
    static QString previewText(const QString& text);

    void loadMore();
    std::size_t shownCount() const { return shown_; }
    bool noMore() const { return noMore_; }
    QToolButton* clearButton() const { return clear_; }
    QScrollArea* list() const { return scroller_; }
    QLabel* footer() const { return footer_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onHistoryChanged();
    // Shows the records from `shown_` up to `end`.
    void showUpTo(std::size_t end);
    QWidget* makeCard(const ClipboardContent& record);
    void showAll(const QString& text);
    void updateFooter();
    // Drops the shown cards.
    void clearCards();
    // Every text of the screen, the cards' dates included, in the language now chosen.
    void retranslate();

    ClipboardTabServices services_;
    QLabel* title_;
    QLabel* empty_;
    QToolButton* clear_;
    QStackedWidget* body_;
    QScrollArea* scroller_;
    QVBoxLayout* cards_;
    QLabel* footer_;
    std::size_t page_ = 0;
    std::size_t lastLength_ = 0;
    std::size_t shown_ = 0;
    bool noMore_ = false;
    bool loaded_ = false;
};

}  // namespace qm
