/*
 * Builds the pending-entries screen, a summary card above an OutboxEntryList, and carries out what
 * the list requests. The requests arrive as row numbers at open(), edit() and remove(). Changes go
 * to files_, the model follows that notifier, and its row signals refresh the summary, so the
 * handlers do not touch the widgets. Opening files, asking for text, web sharing and closing go
 * through hooks_.
 */
#include "ui/sending/selected_files_page.h"

#include "core/foundation/format_utils.h"
#include "core/foundation/logger.h"
#include "core/i18n/translations.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/sending/outbox_entry_list.h"
#include "ui/sending/pending_files_model.h"
#include "ui/theme/snack_bar.h"
#include "ui/views/card.h"
#include "ui/views/icons.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {
namespace {

const Logger selectedFilesPageLog(QStringLiteral("SelectedFilesPage"));

constexpr int kMaxWidth = 550;

// Success is silent; `what` names the step that failed.
void logBoxFailure(const QString& what, const Status& status) {
    if (!status.ok()) selectedFilesPageLog.warning(what + QStringLiteral(": ") + status.error().message);
}

// The pixmap is made for the label's pixel ratio while the label is fixed at `size`, so the layout
// stays the same on screens of different density.
QLabel* summaryIconLabel(IconKind kind, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(iconPixmap(kind, color, size, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

}  // namespace

QString SelectedFilesPage::title() { return t().general.pendingFilesBox(); }

// The notifier is kept by reference and has to outlive the page. Members are initialised in the
// order the class declares them, and list_ is built from model_, so model_ must be declared first.
SelectedFilesPage::SelectedFilesPage(SelectedSendingFilesNotifier& files, SelectedFilesPageHooks hooks, QWidget* parent)
    : QWidget(parent),
      files_(files),
      hooks_(std::move(hooks)),
      model_(new PendingFilesModel(files, this)),
      webShare_(new QPushButton(t().general.webShare(), this)),
      filesLabel_(new QLabel(this)),
      sizeLabel_(new QLabel(this)),
      clearAll_(new QPushButton(t().selectedFilesPage.deleteAll(), this)),
      list_(new OutboxEntryList(model_, this)) {
    // edit() calls this hook without testing it, so an empty one gets the built-in dialog.
    if (!hooks_.editText) {
        hooks_.editText = [](QWidget* owner, const QString& text) { return MessageInputDialog::ask(owner, text); };
    }
    const ThemeColors colors = themeColors(this);
    webShare_->setObjectName(QStringLiteral("webShareAction"));
    webShare_->setFlat(true);
    webShare_->setCursor(Qt::PointingHandCursor);
    webShare_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; padding: 6px 10px; }"
                                            "QPushButton:hover { background: %2; }")
                                 .arg(cssColor(colors.primary), cssColor(withOpacity(colors.primary, 0.08))));
    connect(webShare_, &QPushButton::clicked, this, [this] {
        // The list is read at the click, so the hook gets the entries of that moment.
        if (hooks_.openWebShare) hooks_.openWebShare(files_.state());
    });

    // One column, centred and no wider than kMaxWidth: the summary, then the entries.
    auto* column = new QWidget(this);
    column->setMaximumWidth(kMaxWidth);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(15, 10, 15, 16 + getNavBarPadding(this));
    stack->setSpacing(10);
    stack->addWidget(makeSummary());
    list_->setAccessibleName(title());
    stack->addWidget(list_, 1);
    auto* centre = new QHBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(1);
    // With stretch 100 against 1 and 1, the column takes nearly the full width until it reaches
    // its maximum; the rest is split evenly. A page 1000 wide gives it 550 and leaves 225 on
    // either side.
    centre->addWidget(column, 100);
    centre->addStretch(1);

    connect(list_, &OutboxEntryList::openRequested, this, &SelectedFilesPage::open);
    connect(list_, &OutboxEntryList::editRequested, this, &SelectedFilesPage::edit);
    connect(list_, &OutboxEntryList::removeRequested, this, &SelectedFilesPage::remove);
    // The model reports a replaced entry as a removal and an insertion, so the summary is then
    // refreshed twice and ends on the final figures.
    connect(model_, &QAbstractItemModel::rowsInserted, this, &SelectedFilesPage::showSummary);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &SelectedFilesPage::showSummary);
    // The entries the model started with raised no signal here, so the first figures are set by
    // hand.
    showSummary();
}

// Called once, from the constructor. The labels and the button already exist as children of the
// page; they move into the card, which owns them from then on.
QWidget* SelectedFilesPage::makeSummary() {
    // How many entries and how big they are together, and Clear All.
    const ThemeColors colors = themeColors(this);
    auto* summary = new Card(this);
    auto* summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(16, 14, 16, 14);
    summaryRow->setSpacing(14);
    summaryRow->addWidget(summaryIconLabel(IconKind::folder, colors.primary, 32, summary));
    auto* figures = new QVBoxLayout;
    figures->setSpacing(4);
    filesLabel_->setParent(summary);
    sizeLabel_->setParent(summary);
    setTextStyle(filesLabel_, 15, QFont::DemiBold);
    setTextStyle(sizeLabel_, 13, QFont::Normal, colors.muted);
    filesLabel_->setObjectName(QStringLiteral("summaryFiles"));
    sizeLabel_->setObjectName(QStringLiteral("summarySize"));
    figures->addWidget(filesLabel_);
    figures->addWidget(sizeLabel_);
    // The stretch gives the spare width to the figures and so pushes the button to the far end.
    summaryRow->addLayout(figures, 1);
    clearAll_->setParent(summary);
    clearAll_->setObjectName(QStringLiteral("clearAll"));
    clearAll_->setIcon(makeIcon(IconKind::sweep, colors.error));
    clearAll_->setCursor(Qt::PointingHandCursor);
    clearAll_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; padding: 7px 14px; }"
                                            "QPushButton:hover { background: %3; }")
                                 .arg(cssColor(withOpacity(colors.error, 0.12)), cssColor(colors.error),
                                      cssColor(withOpacity(colors.error, 0.2))));
    connect(clearAll_, &QPushButton::clicked, this, &SelectedFilesPage::clearAll);
    summaryRow->addWidget(clearAll_, 0, Qt::AlignVCenter);
    return summary;
}

// Both figures come from the model, not from files_, so they match the rows on show.
void SelectedFilesPage::showSummary() {
    filesLabel_->setText(t().sendTab.selection.files(TextArg(static_cast<qint64>(model_->rowCount()))));
    sizeLabel_->setText(t().sendTab.selection.size(TextArg(asReadableFileSize(model_->totalSize()))));
}

void SelectedFilesPage::open(int row) {
    // Only an entry with a stored file opens.
    const CrossFile& entry = model_->fileAt(row);
    if (entry.path) hooks_.openFile(this, entry.fileType, *entry.path);
}

void SelectedFilesPage::edit(int row) {
    const CrossFile entry = model_->fileAt(row);  // a copy: the dialog below lets the list change
    // The row's entry may be of another kind; the bytes read next exist just for text entries.
    if (!isTextEntry(entry)) return;
    const QString text = QString::fromUtf8(*entry.bytes);
    const std::optional<QString> edited = hooks_.editText(this, text);
    // No value means the dialog was given up, and the entry stays as it is.
    if (!edited) return;
    // The list outlives this screen: the edit completes even when the screen closes meanwhile.
    // The entry is looked up again: the list may have changed while the dialog was open.
    SelectedSendingFilesNotifier* files = &files_;
    // The row number may be out of date, so the copy is searched for by value. If row 0 went while
    // row 2 was being edited, the entry is found at 1. Of equal entries the first is taken, which
    // makes no difference to the content. If the entry is gone, the edit is dropped.
    const auto now = std::find(files_.state().begin(), files_.state().end(), entry);
    if (now == files_.state().end()) return;
    // An edit is a removal followed by an addition. The continuations are tied to the notifier and
    // capture it with the text, not the page, since the page may be gone by the time they run.
    files_.removeAt(static_cast<int>(now - files_.state().begin()))
        .then(files, [files, text = *edited](const Status& removed) {
            // Stopping here leaves the old entry in place, so the list does not end up with both
            // the old and the new text.
            if (!removed.ok()) return logBoxFailure(QStringLiteral("Removing the edited text failed"), removed);
            files->addMessage(text).then(files, [](const Status& added) {
                logBoxFailure(QStringLiteral("Adding the edited text failed"), added);
            });
        });
}

void SelectedFilesPage::remove(int row) {
    // Read before removeAt(), which may change the list: with one entry left the screen closes,
    // with two it stays.
    const bool last = files_.state().size() == 1;
    // Tied to the notifier, because closing below may destroy the page before the result comes.
    files_.removeAt(row).then(&files_, [](const Status& removed) {
        logBoxFailure(QStringLiteral("Removing an entry failed"), removed);
    });
    if (last && hooks_.close) hooks_.close();
}

// Closes without waiting for the outcome; a failure is just logged, through a continuation that
// does not need the page.
void SelectedFilesPage::clearAll() {
    files_.reset().then(&files_, [](const Status& cleared) { logBoxFailure(QStringLiteral("Clearing the box failed"), cleared); });
    if (hooks_.close) hooks_.close();
}

}  // namespace qm
