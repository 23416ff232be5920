#include "ui/sending/selected_files_page.h"

#include "core/foundation/format_utils.h"
#include "core/foundation/logger.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/theme/snack_bar.h"
#include "ui/views/card.h"
#include "ui/views/compact_controls.h"
#include "ui/views/elided_label.h"
#include "ui/views/icons.h"
#include "ui/views/responsive.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/thumbnails.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <numeric>

namespace qm {
namespace {

const Logger log(QStringLiteral("SelectedFilesPage"));

constexpr int kThumbnailSize = 48;

void logFailure(const QString& what, const Status& status) {
    if (!status.ok()) log.warning(what + QStringLiteral(": ") + status.error().message);
}

QLabel* iconLabel(IconKind kind, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(iconPixmap(kind, color, size, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

}  // namespace

bool isTextEntry(const CrossFile& entry) { return entry.fileType == FileType::text && entry.bytes.has_value(); }

QString selectedFileTitle(const CrossFile& entry) {
    if (!isTextEntry(entry)) return entry.name;
    QString text = QString::fromUtf8(*entry.bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return u'"' + text + u'"';
}

QString SelectedFilesPage::title() { return t().general.pendingFilesBox(); }

SelectedFilesPage::SelectedFilesPage(SelectedSendingFilesNotifier& files, SelectedFilesPageHooks hooks, QWidget* parent)
    : QWidget(parent),
      files_(files),
      hooks_(std::move(hooks)),
      webShare_(new QPushButton(t().general.webShare(), this)),
      filesLabel_(new QLabel(this)),
      sizeLabel_(new QLabel(this)),
      clearAll_(new QPushButton(t().selectedFilesPage.deleteAll(), this)) {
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
        if (hooks_.openWebShare) hooks_.openWebShare(files_.state());
    });

    auto* list = new ResponsiveListView(550, QMargins(15, 10, 15, 16 + getNavBarPadding(this)),
                                        QMargins(15, 10, 15, 16), this);
    list->setListName(title());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(list);

    // The summary: how many entries and how big they are together, and Clear All.
    auto* summary = new Card(list);
    auto* summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(16, 14, 16, 14);
    summaryRow->setSpacing(14);
    summaryRow->addWidget(iconLabel(IconKind::folder, colors.primary, 32, summary));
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
    list->addWidget(summary);

    auto* entries = new QWidget(list);
    entries_ = new QVBoxLayout(entries);
    entries_->setContentsMargins(0, 10, 0, 0);
    entries_->setSpacing(8);
    list->addWidget(entries);

    files_.watch(this, [this](const std::vector<CrossFile>&) { rebuild(); });
    rebuild();
}

QWidget* SelectedFilesPage::entryCard(int index) const {
    return index >= 0 && index < entryCount() ? cards_[static_cast<size_t>(index)] : nullptr;
}

void SelectedFilesPage::rebuild() {
    const std::vector<CrossFile>& list = files_.state();
    const qint64 total = std::accumulate(list.begin(), list.end(), qint64{0},
                                         [](qint64 sum, const CrossFile& entry) { return sum + entry.size; });
    filesLabel_->setText(t().sendTab.selection.files(TextArg(static_cast<qint64>(list.size()))));
    sizeLabel_->setText(t().sendTab.selection.size(TextArg(asReadableFileSize(total))));

    for (QWidget* card : cards_) {
        card->hide();  // a card may be the one whose button is being handled: it goes later
        card->deleteLater();
    }
    cards_.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        QWidget* card = makeEntryCard(list[i], static_cast<int>(i));
        entries_->addWidget(card);
        cards_.push_back(card);
    }
}

QWidget* SelectedFilesPage::makeEntryCard(const CrossFile& entry, int index) {
    const ThemeColors colors = themeColors(this);
    const FileType type = entry.fileType;
    // Only an entry with a stored file opens; the others take no tap and no focus.
    std::function<void()> open;
    if (entry.path) open = [this, type, path = *entry.path] { hooks_.openFile(this, type, path); };
    auto* card = new Card(nullptr, std::move(open));
    card->setObjectName(QStringLiteral("entryCard"));
    const QString entryTitle = selectedFileTitle(entry);
    card->setAccessibleName(entryTitle + QStringLiteral(", ") + asReadableFileSize(entry.size));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 10, 10);
    row->setSpacing(12);

    QWidget* thumbnail = makeCrossFileThumbnail(ThumbnailSource{entry.thumbnail, {}, entry.path, entry.fileType}, card);
    thumbnail->setFixedSize(kThumbnailSize, kThumbnailSize);
    row->addWidget(thumbnail);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new ElidedLabel(entryTitle, card);
    title->setObjectName(QStringLiteral("entryTitle"));
    setTextStyle(title, 14, QFont::Medium);
    auto* size = new QLabel(isolateValue(asReadableFileSize(entry.size)), card);
    size->setObjectName(QStringLiteral("entrySize"));
    setTextStyle(size, 12, QFont::Normal, colors.muted);
    texts->addWidget(title);
    texts->addWidget(size);
    row->addLayout(texts, 1);

    if (isTextEntry(entry)) {
        const QString text = QString::fromUtf8(*entry.bytes);
        auto* edit = new CustomIconButton(makeIcon(IconKind::edit, colors.onBackground),
                                          t().selectedFilesPage.editEntry(TextArg(entryTitle)),
                                          [this, index, text] { this->edit(index, text); }, card);
        edit->setObjectName(QStringLiteral("entryEdit"));
        row->addWidget(edit);
    }
    auto* remove = new CustomIconButton(makeIcon(IconKind::trash, colors.error),
                                        t().selectedFilesPage.deleteEntry(TextArg(entryTitle)),
                                        [this, index] { this->remove(index); }, card);
    remove->setObjectName(QStringLiteral("entryDelete"));
    row->addWidget(remove);
    return card;
}

void SelectedFilesPage::edit(int index, const QString& text) {
    const std::optional<QString> edited = hooks_.editText(this, text);
    if (!edited) return;
    // The list outlives this screen: the edit completes even when the screen closes meanwhile.
    SelectedSendingFilesNotifier* files = &files_;
    files_.removeAt(index).then(files, [files, text = *edited](const Status& removed) {
        if (!removed.ok()) return logFailure(QStringLiteral("Removing the edited text failed"), removed);
        files->addMessage(text).then(files, [](const Status& added) {
            logFailure(QStringLiteral("Adding the edited text failed"), added);
        });
    });
}

void SelectedFilesPage::remove(int index) {
    const bool last = files_.state().size() == 1;
    files_.removeAt(index).then(&files_, [](const Status& removed) {
        logFailure(QStringLiteral("Removing an entry failed"), removed);
    });
    if (last && hooks_.close) hooks_.close();
}

void SelectedFilesPage::clearAll() {
    files_.reset().then(&files_, [](const Status& cleared) { logFailure(QStringLiteral("Clearing the box failed"), cleared); });
    if (hooks_.close) hooks_.close();
}

}  // namespace qm
