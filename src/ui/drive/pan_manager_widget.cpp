/*
 * Shows the folder one drive has open as a column of rows, read from the browsing state behind
 * services_.select. The widget holds no listing of its own: listFiles asks that notifier to select
 * a folder, a change there runs rebuild, and rebuild reads the state back, sorts it and makes new
 * rows. A row's buttons lead to listFiles, addToPending, download or the dialogs of pan_ops. The
 * transfer records in the same state tie an entry to its local copy, which decides whether a file
 * row offers opening, showing in its folder, or downloading.
 */
#include "ui/drive/pan_manager_widget.h"

#include "core/drive/pan_select_notifier.h"
#include "core/drive/pan_state_notifier.h"
#include "core/drive/webdav_media_type.h"
#include "core/foundation/format_utils.h"
#include "core/foundation/platform.h"
#include "core/i18n/shown_time.h"
#include "core/i18n/translations.h"
#include "core/foundation/file_type.h"
#include "core/lan/pending_send_list.h"
#include "ui/drive/drive_widgets.h"
#include "ui/drive/pan_ops.h"
#include "ui/views/elided_label.h"
#include "ui/views/material_colors.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/thumbnails.h"
#include "ui/views/toast.h"

#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {
namespace {

struct TypeLook {
    IconKind icon;
    QColor color;
};

// Matches the whole media type, so anything not named here, such as image/gif, gets the grey file
// icon.
TypeLook typeLookOf(const QString& contentType) {
    if (contentType == QStringLiteral("text/plain")) return {IconKind::text, kBlue};
    if (contentType == QStringLiteral("video/mp4")) return {IconKind::video, kRed};
    if (contentType == QStringLiteral("image/jpeg") || contentType == QStringLiteral("image/png") ||
        contentType == QStringLiteral("image/jpg"))
        return {IconKind::image, kGreen};
    return {IconKind::file, kGrey};
}

// Decides on a thumbnail, not on the icon, and covers more types than typeLookOf: a downloaded
// image/webp shows its picture inside a box tinted with the grey of a plain file.
bool isImageFile(const QString& contentType) {
    static const QStringList kImages = {QStringLiteral("image/jpeg"), QStringLiteral("image/png"),
                                        QStringLiteral("image/jpg"),  QStringLiteral("image/gif"),
                                        QStringLiteral("image/webp"), QStringLiteral("image/bmp")};
    return kImages.contains(contentType);
}

QString modifiedText(const std::optional<QDateTime>& modified) { return modified ? shortDateTimeText(*modified) : QString(); }

QWidget* leadingBox(const QColor& tint, QWidget* content, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setFixedSize(48, 48);
    // Has the style sheet's background and rounded corners painted on this bare container.
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(cssColor(withOpacity(tint, 0.10))));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout belongs to box, so adding content also makes box its parent, whatever parent it
    // was created with.
    layout->addWidget(content, 0, Qt::AlignCenter);
    return box;
}

// parent must not be null: its device pixel ratio sizes the pixmap so the icon stays sharp on
// dense screens.
QLabel* panIconLabel(IconKind icon, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(iconPixmap(icon, color, 26, parent->devicePixelRatioF()));
    return label;
}

}  // namespace

bool supportOpenFile(const QString& path) {
    // Only the last suffix counts and case is ignored: "a.tar.ZIP" gives ".zip". A name without a
    // suffix gives ".", which neither list contains.
    const QString suffix = QStringLiteral(".") + QFileInfo(path).suffix().toLower();
    static const QStringList kDesktop = {QStringLiteral(".jpg"), QStringLiteral(".png"), QStringLiteral(".zip"),
                                         QStringLiteral(".mp4"), QStringLiteral(".dmg"), QStringLiteral(".jpeg"),
                                         QStringLiteral(".gif"), QStringLiteral(".log")};
    static const QStringList kMobile = {QStringLiteral(".jpg"), QStringLiteral(".png"), QStringLiteral(".apk"),
                                        QStringLiteral(".mp4"), QStringLiteral(".jpeg"), QStringLiteral(".gif")};
    return (checkPlatformIsDesktop() ? kDesktop : kMobile).contains(suffix);
}

// The order matters: the watch is set before the first listing is asked for, so its result reaches
// rebuild. The direct rebuild shows what the state already holds, or the empty-folder text.
PanManagerWidget::PanManagerWidget(DriveScreenServices services, WebDavClient client, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), client_(std::move(client)), rows_(new QVBoxLayout) {
    setObjectName(QStringLiteral("panManagerWidget"));
    auto* scroll = new QScrollArea(this);
    scroll->setAccessibleName(t().general.files());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    rows_->setSpacing(6);
    column->addLayout(rows_);
    column->addStretch(1);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    services_.select->watch(this, [this](const PanSelections&) { rebuild(); });
    rebuild();
    // A zero timer runs once control is back in the event loop, after the constructor. With this
    // as its context, the call is dropped if the widget is destroyed first.
    QTimer::singleShot(0, this, [this] { listFiles(getSelectorData().path); });
}

std::vector<WebDavEntry> PanManagerWidget::sortFiles(std::vector<WebDavEntry> files) {
    // The comparison must stay a strict ordering, as std::sort requires, so equal entries have to
    // compare false both ways. Folder "b", file dated May, file dated March and an undated file
    // come out in that order. Files with the same time have no fixed order among themselves, since
    // std::sort is not stable.
    std::sort(files.begin(), files.end(), [](const WebDavEntry& a, const WebDavEntry& b) {
        if (a.isDir != b.isDir) return a.isDir;
        // Names compare by character code, so "B" comes before "a".
        if (a.isDir) return a.name < b.name;
        if (a.modified && b.modified) return *a.modified > *b.modified;
        if (a.modified.has_value() != b.modified.has_value()) return a.modified.has_value();
        return a.name < b.name;
    });
    return files;
}

// Returns a copy, so the caller's data does not change with the state. With no state for this
// drive the path is "/", which is how the constructor's first listing starts at the root.
PanSelectorData PanManagerWidget::getSelectorData() const {
    if (const PanSelectorDataRef data = services_.select->getPanSelectorData(client_.id())) return *data;
    return PanSelectorData{client_.id(), QStringLiteral("/"), {}, {}};
}

// Looks at the state and the disk anew on each call. The button handlers rely on this, because a
// file may have been removed since its row was built.
std::optional<PanLocalEntity> PanManagerWidget::localCopyOf(const WebDavEntry& entry) const {
    const PanSelectorDataRef data = services_.select->getPanSelectorData(client_.id());
    if (!data) return std::nullopt;
    const auto record = std::find_if(data->records.begin(), data->records.end(), [&entry](const PanLocalEntity& r) {
        // The first record with the entry's path wins; rebuild's table follows the same rule, so a
        // row and its buttons agree on the record.
        return r.panPath == entry.path;
    });
    if (record == data->records.end() || !record->isLocalFileExist()) return std::nullopt;
    return *record;
}

// Only requests the folder. The rows change later, when the watch set in the constructor calls
// rebuild. An empty path means the root.
void PanManagerWidget::listFiles(const QString& path) {
    services_.select->selectFolder(client_, path.isEmpty() ? QStringLiteral("/") : path);
}

void PanManagerWidget::addToPending(const WebDavEntry& entry) {
    // Only a file that is on this device can be queued for sending; nothing is downloaded here.
    const std::optional<PanLocalEntity> local = localCopyOf(entry);
    if (!local) {
        showToast(this, t().general.fileNotExistCannotAdd());
        return;
    }
    if (services_.pendingSendList) services_.pendingSendList->addFiles({*local->getLocalFilePath()});
    showToast(this, t().general.addSuccess());
}

void PanManagerWidget::download(const WebDavEntry& entry) { services_.drives->addDownloadEntry(client_, entry); }

void PanManagerWidget::rebuild() {
    clearLayout(rows_);
    // Held until the end of the method because recordOf stores pointers into shown->records.
    const PanSelectorDataRef shown = services_.select->getPanSelectorData(client_.id());
    const std::vector<WebDavEntry> files = sortFiles(shown ? shown->files : std::vector<WebDavEntry>());
    // A drive without state also ends here, since it gives an empty list. Below this return shown
    // is therefore not null, and the loop over its records needs no check.
    if (files.empty()) {
        auto* empty = new QLabel(t().general.noFilesInDirectory(), this);
        empty->setObjectName(QStringLiteral("emptyDirectory"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(32, 32, 32, 32);
        rows_->addWidget(empty);
        return;
    }
    // Each row's record from one table of the folder's records, not a search of them per row.
    QHash<QString, const PanLocalEntity*> recordOf;
    // Records without a drive path cannot match an entry and are skipped. A later record with a
    // path already in the table does not replace the earlier one.
    for (const PanLocalEntity& record : shown->records)
        if (record.panPath && !recordOf.contains(*record.panPath)) recordOf.insert(*record.panPath, &record);
    for (const WebDavEntry& entry : files) {
        if (entry.isDir) {
            rows_->addWidget(folderRow(entry));
            continue;
        }
        // A path missing from the table gives a null pointer, which leaves local empty and makes
        // the row offer a download.
        const PanLocalEntity* record = recordOf.value(entry.path);
        std::optional<PanLocalEntity> local;
        if (record && record->isLocalFileExist()) local = *record;
        rows_->addWidget(fileRow(entry, local));
    }
}

QWidget* PanManagerWidget::folderRow(const WebDavEntry& entry) {
    const ThemeColors colors = themeColors(this);
    // The path is captured by value, as entry is only a reference into rebuild's sorted list,
    // which is gone by the time the row is pressed.
    auto* row = new DriveRow([this, path = entry.path] { listFiles(path); }, this);
    row->setObjectName(QStringLiteral("folderRow"));
    row->setAccessibleName(entry.name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 8, 8, 8);
    layout->setSpacing(10);
    layout->addWidget(leadingBox(colors.primary, panIconLabel(IconKind::folder, colors.primary, row), row));
    auto* title = new ElidedLabel(entry.name, row);
    setTextStyle(title, 14, QFont::DemiBold);
    layout->addWidget(title, 1);
    const Strings& strings = t();
    layout->addWidget(makeDriveIconButton(IconKind::edit, colors.primary, strings.general.editName(),
                                          [this, entry] { createOrEditPanFolder(services_, client_, this, true, entry); }, row));
    layout->addWidget(makeDriveIconButton(IconKind::trash, colors.error, strings.general.delete_(),
                                          [this, entry] { deletePanFolder(services_, client_, this, entry); }, row));
    return row;
}

// local reflects the moment of the rebuild and picks the thumbnail and the middle button. The
// handlers capture the entry rather than local and look the copy up again when pressed.
QWidget* PanManagerWidget::fileRow(const WebDavEntry& entry, const std::optional<PanLocalEntity>& local) {
    const ThemeColors colors = themeColors(this);
    const Strings& strings = t();
    auto* row = new DriveRow({}, this);
    row->setObjectName(QStringLiteral("fileRow"));
    row->setAccessibleName(entry.name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 8, 8, 8);
    layout->setSpacing(10);
    const QString mediaType = mediaTypeOf(entry);
    const TypeLook look = typeLookOf(mediaType);
    QWidget* leading = nullptr;
    if (local && isImageFile(mediaType)) {
        leading = new FilePathThumbnail(local->getLocalFilePath(), FileType::image, 64, row);
        // Smaller than the 48 pixel box, so a 2 pixel rim of the tint stays visible around the
        // picture.
        leading->setFixedSize(44, 44);
    } else {
        leading = panIconLabel(look.icon, look.color, row);
    }
    layout->addWidget(leadingBox(look.color, leading, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedLabel(entry.name, row);
    setTextStyle(title, 14, QFont::DemiBold);
    // The size stays whole; a narrow row cuts the time instead.
    auto* subtitle = new QHBoxLayout;
    subtitle->setSpacing(8);
    auto* time = new ElidedLabel(modifiedText(entry.modified), row);
    auto* size = new QLabel(asReadableFileSize(entry.size), row);
    // The cast gives both list elements the type QLabel*, without which the loop's braced list has
    // no single type.
    for (QLabel* part : {static_cast<QLabel*>(time), size}) setTextStyle(part, 12, QFont::Normal, colors.muted);
    // With a date the time takes the spare width. Without one its stretch is 0, so the empty label
    // does not claim that width ahead of the size.
    subtitle->addWidget(time, entry.modified ? 1 : 0);
    subtitle->addWidget(size);
    texts->addWidget(title);
    texts->addLayout(subtitle);
    layout->addLayout(texts, 1);
    layout->addWidget(makeDriveIconButton(IconKind::plus, colors.primary, strings.general.addToPendingFilesBox(),
                                          [this, entry] { addToPending(entry); }, row));
    // One of three buttons follows: open for a local copy with a listed suffix, show its folder
    // for any other local copy, download when there is none. On desktop a local "a.mp4" opens,
    // while "a.pdf" shows its folder.
    if (local && supportOpenFile(*local->getLocalFilePath())) {
        layout->addWidget(makeDriveIconButton(IconKind::arrowForward, kBlue, strings.general.open(), [this, entry] {
            // The file may have gone since the row was built, so the path comes from a new lookup
            // and a missing file ends in a toast.
            const std::optional<PanLocalEntity> now = localCopyOf(entry);
            if (!now) return showToast(this, t().general.fileNotExist());
            const QString path = *now->getLocalFilePath();
            if (services_.openFile) services_.openFile(this, guessFileType(path), path);
        }, row));
    } else if (local) {
        layout->addWidget(makeDriveIconButton(IconKind::folder, kOrange, strings.general.openFileFolder(), [this, entry] {
            const std::optional<PanLocalEntity> now = localCopyOf(entry);
            if (!now) return showToast(this, t().general.fileNotExist());
            const QFileInfo file(*now->getLocalFilePath());
            if (services_.openFolder) services_.openFolder(now->fileName, file.absolutePath());
        }, row));
    } else {
        layout->addWidget(makeDriveIconButton(IconKind::download, kGreen, strings.general.download(),
                                              [this, entry] { download(entry); }, row));
    }
    layout->addWidget(makeDriveIconButton(IconKind::trash, colors.error, strings.general.delete_(),
                                          [this, entry] { deletePanFile(services_, client_, this, entry); }, row));
    return row;
}

}  // namespace qm
