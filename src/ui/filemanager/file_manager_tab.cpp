/*
 * Builds a filterable, paged list of transferred files and opens, previews or offers a menu for
 * its rows. A search, type, source or size change copies filter_, alters one field and goes
 * through setFilter, which returns to the first page and rebuilds the rows. Changes in the file
 * store arrive through onListChanged instead, which keeps the filter and the page. Both paths end
 * in updateCurrentList, while loadMore only appends to what is shown; computing_ keeps these two
 * from running inside each other.
 */
#include "ui/filemanager/file_manager_tab.h"

#include "core/filemanager/file_manager_notifier.h"
#include "core/foundation/format_utils.h"
#include "core/i18n/translation_provider.h"
#include "core/i18n/translations.h"
#include "ui/filemanager/file_gallery_page.h"
#include "ui/filemanager/file_list_delegate.h"
#include "ui/filemanager/file_list_model.h"
#include "ui/preview/video_preview_widget.h"
#include "ui/views/clear_button.h"
#include "ui/views/drop_down_button.h"
#include "ui/views/list_view_accessible.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/theme_follower.h"
#include "ui/views/toast.h"
#include "ui/views/wrapping_row_layout.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qm {
namespace {

QString sizeLabel(FileSizeType size) {
    switch (size) {
    case FileSizeType::all: return t().general.all();
    case FileSizeType::small: return t().general.small();
    case FileSizeType::medium: return t().general.medium();
    case FileSizeType::large: return t().general.large();
    }
    // Reached only by a value outside the four enumerators; the label is then empty.
    return {};
}

// In the order of FileManagerTabType.
QStringList typeLabels() {
    // The constructor casts a tab's index straight to the enum, so a label out of place would
    // filter by a different type than it names.
    return {t().general.all(), t().general.images(), t().general.videos(), t().general.apks(), t().general.documents(),
            t().general.others()};
}

// In the order of FileSourceType.
QStringList sourceLabels() {
    // makeSourceBar and setFilter cast a position in this list to the enum, so the order here
    // decides what each button filters by.
    return {t().general.all(), t().general.localNetwork(), t().general.cloudDisk(), t().general.wanNetwork()};
}

}  // namespace

// handler_ is built from services_.menu, not from the parameter, which has been moved from by
// then. This relies on services_ being declared before handler_ in the class.
FileManagerTab::FileManagerTab(FileManagerTabServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), handler_(services_.menu) {
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(t().general.searchFileName());
    search_->setAccessibleName(t().general.searchFileName());
    addNamedClearButton(search_);
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Starting from a copy of filter_ keeps the other criteria. Trimming makes a search of
        // spaces alone the same as an empty one.
        FileListFilter next = filter_;
        next.search = text.trimmed();
        setFilter(next);
    });
    connect(search_, &QLineEdit::returnPressed, search_, &QWidget::clearFocus);

    typeBar_ = new QTabBar(this);
    // The tabs are added before currentChanged is connected. QTabBar emits that signal for its
    // first tab, and setFilter would then use sizeButton_ while it is still null.
    for (const QString& label : typeLabels()) typeBar_->addTab(label);
    typeBar_->setExpanding(false);
    typeBar_->setDrawBase(false);
    typeBar_->setUsesScrollButtons(true);
    typeBar_->setAccessibleName(t().general.files());
    followTheme(typeBar_, [this] {
        // The scroll buttons a narrow window needs stand on the page's own colour: unstyled, the
        // style sheet leaves them a dark square at the end of the row.
        const ThemeColors colors = themeColors(this);
        typeBar_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 8px 12px; border: none; }"
                                               "QTabBar::tab:selected { border-bottom: 2px solid %1; font-weight: 600; }"
                                               "QTabBar QToolButton { background: %2; border: none; }")
                                    .arg(cssColor(colors.primary), cssColor(colors.background)));
    });
    connect(typeBar_, &QTabBar::currentChanged, this, [this](int index) {
        FileListFilter next = filter_;
        next.type = static_cast<FileManagerTabType>(index);
        setFilter(next);
    });

    model_ = new FileListModel(this);
    list_ = new QListView(this);
    speakListRows(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new FileListDelegate(list_->viewport()));
    // The view measures one row and takes the rest to be as high, so the delegate must give every
    // row the same height.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The scroll bar counts pixels in this mode, so the value updateCurrentList saves and restores
    // is an exact position, not a row number.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMouseTracking(true);
    // Rows can be dragged out but nothing can be dropped on the list, and the action proposed to
    // the target is a copy, not a move.
    list_->setDragEnabled(true);
    list_->setDragDropMode(QAbstractItemView::DragOnly);
    list_->setDefaultDropAction(Qt::CopyAction);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setAccessibleName(t().general.fileManager());
    // Two filters are needed: key presses go to the view, which holds the focus, while wheel
    // events go to its viewport.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { openEntry(model_->entry(index.row())); });
    connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        // A request that hits no row, as one from the keyboard may, falls back to the current row.
        // With neither, no menu opens.
        const QModelIndex index = list_->indexAt(at).isValid() ? list_->indexAt(at) : list_->currentIndex();
        // The menu opens at the middle of the row, not at the pointer. visualRect is in viewport
        // coordinates, so the viewport must do the mapping.
        if (index.isValid()) showMenu(list_->viewport()->mapToGlobal(list_->visualRect(index).center()), index.row());
    });

    footer_ = new QPushButton(this);
    footer_->setFlat(true);
    connect(footer_, &QPushButton::clicked, this, &FileManagerTab::loadMore);
    auto* listPage = new QWidget(this);
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    listColumn->addWidget(list_, 1);
    listColumn->addWidget(footer_);
    empty_ = new QLabel(t().general.noContent(), this);
    empty_->setAlignment(Qt::AlignCenter);
    body_ = new QStackedWidget(this);
    // The order matters: updateCurrentList picks index 0 for the empty label and index 1 for the
    // list with its footer.
    body_->addWidget(empty_);
    body_->addWidget(listPage);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(makeHeader());
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(search_);
    layout->addLayout(searchRow);
    layout->addWidget(makeSourceBar());
    layout->addWidget(typeBar_);
    layout->addWidget(body_, 1);

    services_.files->watch(this, [this](const FileManagerState&) { onListChanged(); });
    // Fills the screen from the current state. All widgets must exist by now, since this reaches
    // the total, the list, the body and the footer.
    onListChanged();
    (void)Translations::of(this, [this](const Strings&) { retranslate(); });
}

// Only texts are replaced. The widgets stay, so the filter, the page and the scroll position
// survive a change of language.
void FileManagerTab::retranslate() {
    search_->setPlaceholderText(t().general.searchFileName());
    search_->setAccessibleName(t().general.searchFileName());
    const QStringList types = typeLabels();
    for (int i = 0; i < types.size(); ++i) typeBar_->setTabText(i, types[i]);
    typeBar_->setAccessibleName(t().general.files());
    list_->setAccessibleName(t().general.fileManager());
    empty_->setText(t().general.noContent());
    title_->setText(t().general.fileManager());
    const QList<QAction*> sizes = sizeButton_->menu()->actions();
    // The actions were added in the order all, small, medium, large, and the index is cast back on
    // that basis. Another action in this menu would shift or break the mapping.
    for (qsizetype i = 0; i < sizes.size(); ++i) sizes[i]->setText(sizeLabel(static_cast<FileSizeType>(i)));
    const QStringList sources = sourceLabels();
    for (size_t i = 0; i < sourceButtons_.size(); ++i) sourceButtons_[i]->setText(sources[static_cast<qsizetype>(i)]);
    sizeButton_->setText(sizeLabel(filter_.size));
    sizeButton_->setAccessibleName(sizeLabel(filter_.size));
    // The size is placed inside a translated sentence, so the whole text is built again from the
    // current state.
    total_->setText(t().fileMenu.total(asReadableFileSize(services_.files->state().totalSize)));
    showFooter();
}

// Creates total_ and sizeButton_, so it has to run before the first setFilter or onListChanged.
QWidget* FileManagerTab::makeHeader() {
    auto* header = new QWidget(this);
    title_ = new QLabel(t().general.fileManager(), header);
    setTextStyle(title_, 18, QFont::DemiBold);
    total_ = new QLabel(header);
    followTheme(total_, [this] { setTextStyle(total_, 12, QFont::Normal, themeColors(this).muted); });
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(title_);
    titles->addWidget(total_);

    sizeButton_ = new DropDownButton(header);
    auto* menu = new QMenu(sizeButton_);
    auto* group = new QActionGroup(menu);
    for (const FileSizeType size : {FileSizeType::all, FileSizeType::small, FileSizeType::medium, FileSizeType::large}) {
        QAction* action = menu->addAction(sizeLabel(size));
        action->setCheckable(true);
        action->setChecked(size == filter_.size);
        // An action group is exclusive by default, so choosing one size unticks the one before.
        group->addAction(action);
        // triggered comes from a user's choice and not from setChecked, so setFilter can update
        // the ticks without calling itself through here.
        connect(action, &QAction::triggered, this, [this, size] {
            FileListFilter next = filter_;
            next.size = size;
            setFilter(next);
        });
    }
    sizeButton_->setMenu(menu);
    sizeButton_->setText(sizeLabel(filter_.size));
    sizeButton_->setAccessibleName(sizeLabel(filter_.size));

    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 8, 0);
    row->addLayout(titles, 1);
    row->addWidget(sizeButton_);
    return header;
}

// Makes one button per source label and stores it at the index of its enum value, which
// sourceButton and setFilter depend on.
QWidget* FileManagerTab::makeSourceBar() {
    auto* bar = new QWidget(this);
    // Longer labels (Arabic, Russian) do not fit a narrow window side by side: they take a second
    // line then, whole, rather than a row that scrolls sideways.
    auto* row = new WrappingRowLayout(bar, 8);
    row->setContentsMargins(16, 0, 16, 0);
    const QStringList labels = sourceLabels();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const auto source = static_cast<FileSourceType>(i);
        auto* button = new QPushButton(labels[i], bar);
        button->setCheckable(true);
        button->setChecked(source == filter_.source);
        followTheme(button, [this, button] {
            const ThemeColors colors = themeColors(this);
            button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                                 " border-radius: 5px; padding: 4px 10px; }"
                                                 "QPushButton:checked { color: %3; border-color: %3; background: %4; }"
                                                 "QPushButton:focus { border-width: 2px; }")
                                      .arg(cssColor(colors.onBackground), cssColor(colors.outline), cssColor(colors.primary),
                                           cssColor(withOpacity(colors.primary, 0.12))));
        });
        // A click on the button already checked unchecks it first; setFilter then checks it again,
        // so one source stays selected. setChecked does not emit clicked, so this cannot loop.
        connect(button, &QPushButton::clicked, this, [this, source] {
            FileListFilter next = filter_;
            next.source = source;
            setFilter(next);
        });
        sourceButtons_.push_back(button);
        row->addWidget(button);
    }
    return bar;
}

QPushButton* FileManagerTab::sourceButton(FileSourceType source) const {
    // There is no bounds check: the source must be one that has a button.
    return sourceButtons_[static_cast<size_t>(source)];
}

// The one way to change the filter: it brings the buttons, tabs and size menu into line with the
// new value, then shows the first page from the top.
void FileManagerTab::setFilter(const FileListFilter& filter) {
    // Stored before the controls are touched, because the tab bar's handler below copies filter_
    // and must find the new values there.
    filter_ = filter;
    for (size_t i = 0; i < sourceButtons_.size(); ++i) {
        sourceButtons_[i]->setChecked(static_cast<FileSourceType>(i) == filter_.source);
    }
    // Moving the tab emits currentChanged, which calls setFilter again from inside this line. With
    // a move from tab 0 to tab 2, the inner call finds index 2 already set and goes no deeper; the
    // outer call then carries on with the same filter.
    if (typeBar_->currentIndex() != static_cast<int>(filter_.type)) typeBar_->setCurrentIndex(static_cast<int>(filter_.type));
    sizeButton_->setText(sizeLabel(filter_.size));
    sizeButton_->setAccessibleName(sizeLabel(filter_.size));
    const QList<QAction*> sizes = sizeButton_->menu()->actions();
    for (qsizetype i = 0; i < sizes.size(); ++i) sizes[i]->setChecked(static_cast<FileSizeType>(i) == filter_.size);
    page_ = 0;
    noMore_ = false;
    updateCurrentList(true);
}

// The page is kept, so a refresh shows as many pages as were loaded before. Lengths are those of
// the whole list, before filtering.
void FileManagerTab::onListChanged() {
    const FileManagerState& state = services_.files->state();
    total_->setText(t().fileMenu.total(asReadableFileSize(state.totalSize)));
    const size_t length = state.entries.size();
    const size_t old = lastLength_;
    lastLength_ = length;
    // Entries added at the top: show them.
    updateCurrentList(old != 0 && old < length);
}

// Rebuilds the rows of all pages loaded so far, from the first row up to the end of page_.
void FileManagerTab::updateCurrentList(bool scrollToTop) {
    // Replacing the rows emits model signals; a call that comes back here or to loadMore during
    // that time returns at once.
    if (computing_) return;
    computing_ = true;
    const std::vector<const FileManagerEntry*> filtered = getFilteredList(services_.files->state().entries, filter_);
    // page_ counts from 0: on page 2 the end is 60, so 45 matches give 45 rows and noMore_ becomes
    // true. On page 0, 20 matches are complete, while 21 show 20 rows and leave more to load.
    const size_t end = static_cast<size_t>(page_ + 1) * kPageSize;
    std::vector<FileManagerEntry> shown;
    shown.reserve(std::min(end, filtered.size()));
    // The filtered list holds pointers, so the entries are copied and the model's rows do not
    // depend on the store's own list.
    for (size_t i = 0; i < filtered.size() && i < end; ++i) shown.push_back(*filtered[i]);
    noMore_ = end >= filtered.size();
    // Read before the reset, which may move the scroll bar. When the value is put back, the bar
    // clamps it if the list has become shorter.
    const int scrolled = list_->verticalScrollBar()->value();
    model_->reset(std::move(shown));
    computing_ = false;
    body_->setCurrentIndex(model_->rowCount() == 0 ? 0 : 1);
    showFooter();
    if (scrollToTop) list_->scrollToTop();
    else list_->verticalScrollBar()->setValue(scrolled);
}

// Appends instead of resetting, so the rows on screen and the scroll position stay as they are.
void FileManagerTab::loadMore() {
    // Stopping when nothing is left also keeps page_ from growing with each further pull at the
    // end.
    if (computing_ || noMore_) return;
    computing_ = true;
    ++page_;
    const std::vector<const FileManagerEntry*> filtered = getFilteredList(services_.files->state().entries, filter_);
    const size_t end = static_cast<size_t>(page_ + 1) * kPageSize;
    std::vector<FileManagerEntry> added;
    // Continues after the rows already shown. With 45 matches and 20 rows, page 1 adds indexes 20
    // to 39; page 2 adds 40 to 44 and sets noMore_.
    for (size_t i = static_cast<size_t>(model_->rowCount()); i < filtered.size() && i < end; ++i) {
        added.push_back(*filtered[i]);
    }
    noMore_ = end >= filtered.size();
    model_->append(std::move(added));
    computing_ = false;
    showFooter();
}

// Reads noMore_, so it has to be called after each change of it. A disabled button emits no
// clicks, which leaves the footer as plain text once everything is loaded.
void FileManagerTab::showFooter() {
    footer_->setText(noMore_ ? t().general.loadComplete() : t().general.pullToLoadMore());
    footer_->setEnabled(!noMore_);
}

std::vector<FileMenuItem> FileManagerTab::menuItems(const FileManagerEntry& entry) {
    return handler_.createMenuItems(this, entry);
}

void FileManagerTab::showMenu(const QPoint& at, int row) {
    // The menu works on a copy: a refresh may replace the rows while it is open.
    const FileManagerEntry entry = model_->entry(row);
    QMenu menu(this);
    std::vector<FileMenuItem> items = menuItems(entry);
    // The action is moved out of the item, which must not be used afterwards.
    for (FileMenuItem& item : items) menu.addAction(item.label, this, std::move(item.action));
    // Blocks in its own event loop until the menu closes, so the menu, the items and the copied
    // entry outlive the choice.
    menu.exec(at);
}

// Tries three ways in turn: the gallery for pictures and videos, then the program's own preview,
// and the system only when that preview returns false.
void FileManagerTab::openEntry(const FileManagerEntry& entry) {
    if (entry.fileType == FileType::image || entry.fileType == FileType::video) return openGallery(entry);
    const auto toast = [this](const QString& text) { showToast(this, text); };
    if (openOwnFilePreview(entry.fileType, entry.path, services_.push, toast)) return;
    services_.openFile(this, entry.fileType, entry.path);
}

void FileManagerTab::openGallery(const FileManagerEntry& entry) {
    if (!services_.push) return;
    // The gallery gets the provider's media list, not the filtered rows, so it can reach entries
    // the current filter hides. The start index is therefore looked up by path and is not the row
    // number.
    std::vector<FileManagerEntry> media = services_.files->getMediaEntries();
    const auto found = std::find_if(media.begin(), media.end(), [&](const FileManagerEntry& e) { return e.path == entry.path; });
    if (found == media.end()) {
        // Where the gallery holds pictures only, a video plays on its own page.
        services_.push(new VideoPreviewWidget(entry.path), entry.name, nullptr, true);
        return;
    }
    // Must be worked out before media is moved into the gallery, since the iterator no longer
    // belongs to this vector afterwards.
    const int start = static_cast<int>(found - media.begin());
    auto* gallery = new FileGalleryPage(std::move(media), start);
    connect(gallery, &FileGalleryPage::closeRequested, this, [this] {
        if (services_.pop) services_.pop();
    });
    services_.push(gallery, entry.name, nullptr, false);
    gallery->setFocus();
}

bool FileManagerTab::eventFilter(QObject* watched, QEvent* event) {
    // Escape leaves the search field but keeps its text. Returning true stops the key here, so
    // nothing further up reacts to it.
    if (watched == search_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        search_->clearFocus();
        return true;
    }
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list_->currentIndex().isValid()) {
            openEntry(model_->entry(list_->currentIndex().row()));
            return true;
        }
    }
    // Pulling past the end of the list loads the next page.
    if (watched == list_->viewport() && event->type() == QEvent::Wheel &&
        static_cast<QWheelEvent*>(event)->angleDelta().y() < 0 &&
        list_->verticalScrollBar()->value() == list_->verticalScrollBar()->maximum()) {
        loadMore();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qm
