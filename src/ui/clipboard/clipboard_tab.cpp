/*
 * Shows the clipboard history as a column of cards that grows page by page. The records stay in
 * the history notifier; the tab counts the cards made so far in shown_ and adds new ones through
 * showUpTo. A changed record count drops the cards and starts again from page zero, while reaching
 * the end of the scroll range calls loadMore. Deleting and clearing go to the history, and the
 * screen is updated from its changed signal. The stored history is loaded at the first show, not
 * in the constructor.
 */
#include "ui/clipboard/clipboard_tab.h"

#include "core/clipboard/clipboard_history_notifier.h"
#include "core/foundation/logger.h"
#include "core/i18n/shown_time.h"
#include "core/i18n/translation_provider.h"
#include "core/i18n/translations.h"
#include "ui/dialogs/notice_dialog.h"
#include "ui/views/compact_controls.h"
#include "ui/views/icons.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/toast.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

const Logger clipboardTabLog(QStringLiteral("ClipboardTab"));

// A record whose real content cannot be had is shown with its stored content field, so its card is
// still made.
QString shownText(const ClipboardContent& record) {
    const Result<QString> text = record.realContent();
    return text ? *text : record.content;
}

}  // namespace

ClipboardTab::ClipboardTab(ClipboardTabServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    const ThemeColors colors = themeColors(this);
    title_ = new QLabel(t().pcNavigation.clipboard(), this);
    setTextStyle(title_, 18, QFont::DemiBold, colors.onBackground);
    clear_ = new CustomIconButton(makeIcon(IconKind::sweep, colors.onBackground), t().general.clearAllClipboardRecords(),
                                  [this] { services_.history->clear(); }, this);
    clear_->setObjectName(QStringLiteral("clearAll"));
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 10, 8, 0);
    header->addWidget(title_, 1);
    header->addWidget(clear_);

    empty_ = new QLabel(t().general.noContent(), this);
    empty_->setAlignment(Qt::AlignCenter);
    auto* column = new QWidget(this);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 8, 16, 8);
    columnLayout->setSpacing(10);
    cards_ = new QVBoxLayout;
    cards_->setSpacing(10);
    columnLayout->addLayout(cards_);
    footer_ = new QLabel(column);
    footer_->setAlignment(Qt::AlignCenter);
    setTextStyle(footer_, 12, QFont::Normal, colors.muted);
    columnLayout->addWidget(footer_);
    columnLayout->addStretch(1);
    scroller_ = new QScrollArea(this);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidgetResizable(true);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setWidget(column);
    scroller_->setObjectName(QStringLiteral("history"));
    scroller_->setAccessibleName(t().pcNavigation.clipboard());
    // Reaching the end of the list, by scrolling or by moving the focus down, loads the next page.
    connect(scroller_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // The range is 0 to 0 while all cards fit, and there position 0 is also the maximum; the
        // first test keeps a fall back to the top from counting as the end.
        if (value > 0 && value == scroller_->verticalScrollBar()->maximum()) loadMore();
    });
    body_ = new QStackedWidget(this);
    // The order matters: onHistoryChanged picks index 0 for the empty text and index 1 for the
    // list.
    body_->addWidget(empty_);
    body_->addWidget(scroller_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(header);
    layout->addWidget(body_, 1);

    connect(services_.history, &NotifierSignals::changed, this, &ClipboardTab::onHistoryChanged);
    // Called once by hand, since records already in the history send no signal to a tab made
    // later.
    onHistoryChanged();
    (void)Translations::of(this, [this](const Strings&) { retranslate(); });
}

void ClipboardTab::retranslate() {
    title_->setText(t().pcNavigation.clipboard());
    clear_->setAccessibleName(t().general.clearAllClipboardRecords());
    clear_->setToolTip(t().general.clearAllClipboardRecords());
    empty_->setText(t().general.noContent());
    scroller_->setAccessibleName(t().pcNavigation.clipboard());
    // clearCards sets shown_ to zero, so the count is kept first and the same number of cards is
    // made again. page_ and noMore_ stay as they were, and paging goes on from there.
    const std::size_t shown = shown_;
    clearCards();
    showUpTo(shown);
    updateFooter();
}

void ClipboardTab::clearCards() {
    while (QLayoutItem* item = cards_->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted, the widget first because it
        // is reached through the item.
        delete item->widget();
        delete item;
    }
    shown_ = 0;
}

// At 500 characters the text comes back whole; at 501 the result has 503, the 500 kept and three
// dots. makeCard tests the same limit to offer the full text.
QString ClipboardTab::previewText(const QString& text) {
    if (text.size() <= kCutLength) return text;
    return text.left(kCutLength) + QStringLiteral("...");
}

void ClipboardTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (loaded_) return;
    // Set before the load ends, so hiding and showing the tab meanwhile starts no second load.
    // With the tab as context, the continuation is dropped if the tab is destroyed first.
    loaded_ = true;
    services_.history->initHistory().then(this, [](const Status& loaded) {
        if (!loaded) clipboardTabLog.warning(QStringLiteral("cannot load the clipboard history"), loaded.error().message);
    });
}

void ClipboardTab::onHistoryChanged() {
    const std::size_t length = services_.history->records().size();
    if (length != lastLength_) {
        // Growth of a list that already had records scrolls to the top: 5 to 6 does, while 0 to 6
        // and 6 to 5 do not.
        const bool toTop = lastLength_ != 0 && lastLength_ < length;
        page_ = 0;
        noMore_ = false;
        clearCards();
        showUpTo(std::min(length, kPageSize));
        lastLength_ = length;
        if (toTop) scroller_->verticalScrollBar()->setValue(0);
    }
    body_->setCurrentIndex(shown_ == 0 ? 0 : 1);
    updateFooter();
}

void ClipboardTab::loadMore() {
    if (noMore_) return;
    const std::size_t length = services_.history->records().size();
    lastLength_ = length;
    ++page_;
    // With 65 records, page_ 1 gives 60 and more remains; page_ 2 gives 90, which sets noMore_ and
    // shows all 65. A count of exactly 60 is already the end at page_ 1.
    const std::size_t end = (page_ + 1) * kPageSize;
    noMore_ = end >= length;
    showUpTo(std::min(end, length));
    updateFooter();
}

// Continues from shown_, so cards already made are kept, and stops at the last record when `end`
// lies beyond it, which lets retranslate pass an earlier count.
void ClipboardTab::showUpTo(std::size_t end) {
    const std::deque<ClipboardContent>& records = services_.history->records();
    for (; shown_ < end && shown_ < records.size(); ++shown_) cards_->addWidget(makeCard(records[shown_]));
}

QWidget* ClipboardTab::makeCard(const ClipboardContent& record) {
    const ThemeColors colors = themeColors(this);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("clipboardCard"));
    // The selector names the card itself; labels are frames too, and a plain QFrame rule would
    // give them the border as well.
    card->setStyleSheet(QStringLiteral("QFrame#clipboardCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(cssColor(colors.surface), cssColor(colors.outline)));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 8, 10);
    column->setSpacing(6);

    const QString text = shownText(record);
    auto* time = makeLeadingLabel(longDateTimeText(record.createTime), card);
    setTextStyle(time, 12, QFont::Normal, colors.muted);
    // The button holds a copy of the record, not its index, because indexes shift when the history
    // changes.
    auto* remove = new CustomIconButton(makeIcon(IconKind::trash, colors.muted), t().general.deleteThisRecord(),
                                        [this, record] { services_.history->remove(record); }, card);
    remove->setObjectName(QStringLiteral("deleteRecord"));
    auto* copy = new CustomIconButton(makeIcon(IconKind::copy, colors.muted), t().general.copyToClipboard(),
                                      [this, text] {
                                          if (services_.copy && services_.copy(text)) showToast(this, t().general.copySuccess());
                                      },
                                      card);
    copy->setObjectName(QStringLiteral("copyRecord"));
    auto* top = new QHBoxLayout;
    top->addWidget(time, 1);
    top->addWidget(remove);
    top->addWidget(copy);
    column->addLayout(top);

    auto* preview = makeLeadingLabel(previewText(text), card);
    preview->setObjectName(QStringLiteral("preview"));
    // A label guesses at rich text by default; copied text that looks like HTML must appear as it
    // is.
    preview->setTextFormat(Qt::PlainText);
    preview->setWordWrap(true);
    preview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    preview->setFocusPolicy(Qt::StrongFocus);  // its text can be selected from the keyboard too
    column->addWidget(preview);
    if (text.size() > kCutLength) {
        auto* viewAll = makeTextButton(t().general.viewAll(), card);
        viewAll->setObjectName(QStringLiteral("viewAll"));
        connect(viewAll, &QPushButton::clicked, this, [this, text] { showAll(text); });
        auto* row = new QHBoxLayout;
        row->addWidget(viewAll);
        row->addStretch(1);
        column->addLayout(row);
    }
    auto* sender = makeLeadingLabel(record.sender, card);
    sender->setTextFormat(Qt::PlainText);
    setTextStyle(sender, 11, QFont::Normal, colors.muted);
    column->addWidget(sender);
    return card;
}

void ClipboardTab::showAll(const QString& text) {
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(t().general.allContent());
    dialog->setAccessibleName(t().general.allContent());
    dialog->setMinimumSize(300, 240);
    auto* title = new QLabel(t().general.allContent(), dialog);
    QVBoxLayout* column = makeDialogColumn(dialog, title, 18);
    auto* whole = new QPlainTextEdit(text, dialog);
    whole->setObjectName(QStringLiteral("allContent"));
    whole->setReadOnly(true);
    whole->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    whole->setAccessibleName(t().general.allContent());
    column->addWidget(whole, 1);
    QPushButton* close = makeFilledButton(t().general.close(), dialog);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    column->addLayout(makeButtonRow({close}));
    dialog->resize(520, 480);
    // open() returns at once and makes the dialog modal to its window; the dialog deletes itself
    // when closed.
    dialog->open();
    close->setFocus();
}

void ClipboardTab::updateFooter() { footer_->setText(noMore_ ? t().general.noMoreData() : QString()); }

}  // namespace qm
