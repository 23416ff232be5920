/*
 * Shows one file of a cloud message as a row and keeps it in step with the cloud file store. The
 * constructor lays the row out once; after that the store's changed signal drives refresh, which
 * looks the stored row up again and rewrites the title colour, the state text and the progress
 * bar. Mouse presses arrive through an event filter on the drag widget, where a single-shot timer
 * tells a tap from a long press, while key and context menu events come to the row itself. The
 * long press, the context menu event and the menu key meet in openMenuAt.
 */
#include "ui/chat/im_file_item_widget.h"

#include "core/cloud/cloud_file_store.h"
#include "core/foundation/format_utils.h"
#include "core/i18n/translations.h"
#include "ui/chat/bubble_colors.h"
#include "ui/chat/spoken_cloud_file.h"
#include "ui/views/elided_label.h"
#include "ui/views/kvo_dragable_widget.h"
#include "ui/views/long_press.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/thumbnails.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace qm {
namespace {

// The kind a row's type code names; 14 is an app package here.
FileType kindOfCode(std::optional<qint64> code) { return MsgFileData::fileTypeOf(code.value_or(400)); }

}  // namespace

// menu_ is built from the services_ member, so services_ has to stay declared before menu_ in the
// class; members are initialized in declaration order.
ImFileItemWidget::ImFileItemWidget(std::vector<MsgFileData> files, MsgFileData file, std::function<void()> onTap,
                                   bool isMine, bool isRemote, const CloudMessageServices& services, QWidget* parent)
    : QWidget(parent),
      files_(std::move(files)),
      file_(std::move(file)),
      onTap_(std::move(onTap)),
      isMine_(isMine),
      isRemote_(isRemote),
      services_(services),
      menu_(services_, this) {
    setObjectName(QStringLiteral("imFileItem"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt repaints a hover widget when the pointer enters or leaves, which the darker fill in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);
    const LocalFileMsgTbCompanion* stored = fileRow();
    row->addWidget(new FilePathThumbnail(stored ? stored->fileLocalPath : std::nullopt,
                                         stored ? kindOfCode(stored->fileType) : FileType::other));
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    // The stored name may carry a path; only its last part is shown, so "docs/a.txt" reads
    // "a.txt".
    const QString name = QFileInfo(file_.fileName).fileName();
    auto* title = new ElidedLabel(name);
    title->setElideMode(Qt::ElideMiddle);  // a cut name keeps its extension
    title->setToolTip(name);
    title_ = title;
    title_->setObjectName(QStringLiteral("imFileTitle"));
    // Plain text keeps a file name that looks like markup from being rendered as such.
    title_->setTextFormat(Qt::PlainText);
    column->addWidget(title_);
    // The state wraps and the size stays whole, so a narrow row grows taller instead of cutting.
    auto* subtitle = new QHBoxLayout;
    stateText_ = new QLabel;
    stateText_->setObjectName(QStringLiteral("imFileState"));
    stateText_->setTextFormat(Qt::PlainText);
    stateText_->setWordWrap(true);
    setTextStyle(stateText_, 12, QFont::Normal, themeColors(this).muted);
    progress_ = new QProgressBar;
    // Thousandths, to match refresh, which scales a fraction of 0 to 1: 0.375 sets the bar to 375.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(6);
    progress_->setMinimumWidth(24);
    progress_->hide();
    // State text and bar have equal stretch, but refresh shows just one of them at a time, so the
    // shown one gets the room.
    subtitle->addWidget(stateText_, 1);
    subtitle->addWidget(progress_, 1, Qt::AlignVCenter);
    auto* size = new QLabel(asReadableFileSize(file_.fileSize));
    setTextStyle(size, 12, QFont::Normal, themeColors(this).muted);
    subtitle->addWidget(size, 0, Qt::AlignTop);
    column->addLayout(subtitle);
    row->addLayout(column, 1);

    drag_ = new KVODragableWidget([this] { return dragItem(); }, content, this);
    drag_->installEventFilter(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(drag_);

    longPress_.setSingleShot(true);
    longPress_.setInterval(kLongPressMs);
    // A timeout carries no position, so the menu opens where the pointer is at that moment.
    connect(&longPress_, &QTimer::timeout, this, [this] { openMenuAt(QCursor::pos()); });
    connect(services_.files, &NotifierSignals::changed, this, &ImFileItemWidget::refresh);
    // Until this first call the state label is empty and the title has no state colour.
    refresh();
}

const LocalFileMsgTbCompanion* ImFileItemWidget::fileRow() const { return services_.files->getFileMsg(file_.fileId); }

bool ImFileItemWidget::isFileExist(const LocalFileMsgTbCompanion* row) { return fileRowExists(row); }

// Asks for the explicit hide flag, as isVisible would also be false while the window itself is not
// shown yet.
bool ImFileItemWidget::showsProgress() const { return !progress_->isHidden(); }

QString ImFileItemWidget::subtitleText() const { return showsProgress() ? QString() : stateText_->text(); }

// Works on a copy so that the message's own record stays as it came. The row's path wins; without
// a row or a path in it, the record's path is kept.
MsgFileData ImFileItemWidget::menuFile() const {
    MsgFileData file = file_;
    if (const LocalFileMsgTbCompanion* row = fileRow(); row && row->fileLocalPath) file.fileLocalPath = row->fileLocalPath;
    return file;
}

void ImFileItemWidget::refresh() {
    const Strings& strings = t();
    const LocalFileMsgTbCompanion* row = fileRow();
    const bool exists = isFileExist(row);
    // Red needs a row whose file is missing; with no row at all the title keeps the normal bubble
    // colour.
    setTextStyle(title_, 14, QFont::Bold, row && !exists ? themeColors(this).error : bubbleColors(this, isMine_).content);
    QString text;
    bool progress = false;
    // Two levels of optional: an unset column and a stored null both count as 0.
    const qint64 state = row && row->fileHandleState ? row->fileHandleState->value_or(0) : 0;
    const bool upload = row && row->isUpload.value_or(false);
    // The state is worded only while the file exists. A missing file, or a state outside this
    // range, falls through to the message stored in the row, which may be empty; with no row the
    // text says that the file does not exist.
    if (exists && state >= filestate::kPrepared && state <= filestate::kManualDownload) {
        switch (state) {
            case filestate::kPrepared: text = upload ? strings.general.uploadingSoon() : strings.general.downloadingSoon(); break;
            case filestate::kRunning: progress = true; break;
            case filestate::kDone: text = upload ? strings.general.uploadComplete() : strings.general.downloadComplete(); break;
            case filestate::kFailed:
                text = (upload ? strings.general.upload() : strings.general.download()) + strings.general.error() +
                       QStringLiteral("：") + row->fileHandleMsg.value_or(QString());
                break;
            default: text = strings.general.pleaseClickDownload(); break;
        }
    } else {
        text = row ? row->fileHandleMsg.value_or(QString()) : strings.general.fileNotExistRetry();
    }
    stateText_->setText(text);
    // Clamped before scaling, so a stored 1.2 fills the bar at 1000 and a missing value leaves it
    // at 0.
    progress_->setValue(static_cast<int>(std::clamp(row ? row->percent.value_or(0.0) : 0.0, 0.0, 1.0) * 1000));
    stateText_->setVisible(!progress);
    progress_->setVisible(progress);
    // Read aloud without the stored failure text, which can name local paths and storage addresses.
    const QString spokenState = spokenFileState(row);
    stateText_->setAccessibleName(spokenState);
    setAccessibleName(spokenFile(file_, spokenState));
}

// Both branches return an item. An existing file is offered by its path; otherwise the item has no
// path and carries the record's path, or else the file name, in its last field. The row is
// dereferenced after isFileExist, which therefore has to be false for a null row.
std::optional<DragItem> ImFileItemWidget::dragItem() const {
    const LocalFileMsgTbCompanion* row = fileRow();
    if (isFileExist(row)) return DragItem{row->fileName.value_or(file_.fileName), row->fileLocalPath, {}};
    return DragItem{file_.fileName, std::nullopt, file_.fileLocalPath.value_or(file_.fileName)};
}

// Filled anew on each call, so the entries act on the path the store holds now. The caller owns
// the menu.
std::unique_ptr<QMenu> ImFileItemWidget::buildMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu_.fillMenu(*menu, files_, menuFile(), isRemote_);
    return menu;
}

void ImFileItemWidget::openMenuAt(const QPoint& globalPosition) {
    // A left press may still be pending when the menu is opened another way; its timeout would
    // open a second menu while exec is running.
    longPress_.stop();
    const std::unique_ptr<QMenu> menu = buildMenu();
    menu->exec(globalPosition);
}

void ImFileItemWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = bubbleColors(this, isMine_).fill;
    if (underMouse()) fill = fill.darker(106);
    painter.setBrush(fill);
    painter.setPen(hasFocus() ? QPen(themeColors(this).onBackground, 2) : Qt::NoPen);
    // The 2 pixel focus pen is centred on the outline, so the 1 pixel inset keeps its outer half
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

void ImFileItemWidget::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // With no tap handler these keys go on to the base class like any unhandled key.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && onTap_) return onTap_();
    if (key == Qt::Key_Menu) return openMenuAt(mapToGlobal(rect().center()));
    QWidget::keyPressEvent(event);
}

void ImFileItemWidget::contextMenuEvent(QContextMenuEvent* event) {
    // Only a mouse request has a meaningful pointer position; the others open the menu at the
    // middle of the row.
    openMenuAt(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(rect().center()));
}

// Taps and long presses reach the drag source, which covers the whole row.
bool ImFileItemWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != drag_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) longPress_.start();
            break;
        case QEvent::MouseMove:
            // Once a drag has begun, the press can no longer become a long press, nor a tap on
            // release.
            if (drag_->isDragging()) longPress_.stop();
            break;
        case QEvent::MouseButtonRelease: {
            // Read before the stop, which would clear it. Still active means the press was shorter
            // than the long press interval and no drag stopped it, so after a long press or a drag
            // the release does not tap.
            const bool wasPending = longPress_.isActive();
            longPress_.stop();
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Releasing outside the row abandons the tap.
            if (wasPending && mouse->button() == Qt::LeftButton && drag_->rect().contains(mouse->position().toPoint()) &&
                onTap_) {
                onTap_();
            }
            break;
        }
        default: break;
    }
    // The base filter lets the event through, so the drag widget still sees the presses and moves
    // it needs.
    return QWidget::eventFilter(watched, event);
}

void ImFileItemWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The focus outline is drawn in paintEvent, so a focus change needs a repaint.
    update();
}

void ImFileItemWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace qm
