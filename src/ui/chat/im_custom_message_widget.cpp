/*
 * Draws one stored conversation message as a row: a text bubble with a send status beneath it, or
 * a bubble listing the files of the message. The constructor decides the side and builds the
 * content once from the message it was given; later actions such as copying, deleting, resending,
 * downloading and previewing go through the injected services. File states and local paths are not
 * kept here but looked up in the file store at the moment of a tap or download. The row has no
 * layout of its own: the size functions and resizeEvent place the inner item, and both must use
 * the same width calculation.
 */
#include "ui/chat/im_custom_message_widget.h"

#include "core/cloud/cloud_file_store.h"
#include "core/cloud/cloud_msg_store.h"
#include "core/foundation/format_utils.h"
#include "core/foundation/logger.h"
#include "core/i18n/shown_time.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/chat/bubble_colors.h"
#include "ui/chat/conversation_gallery.h"
#include "ui/preview/video_preview_widget.h"
#include "ui/chat/custom_bubble.h"
#include "ui/chat/im_file_item_widget.h"
#include "ui/chat/message_items.h"
#include "ui/chat/message_row_metrics.h"
#include "ui/chat/spoken_cloud_file.h"
#include "ui/preview/own_file_preview.h"
#include "ui/preview/text_preview_page.h"
#include "ui/views/icons.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"
#include "ui/views/wrapping_pair.h"

#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

const Logger imCustomMessageWidgetLog(QStringLiteral("ImCustomMessageWidget"));

QToolButton* linkButton(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(text);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    setTextStyle(button, 12, QFont::DemiBold, themeColors(parent).primary);
    return button;
}

}  // namespace

ImCustomMessageWidget::ImCustomMessageWidget(LocalMsgDataTbCompanion message, Device target, bool allDevices,
                                             const CloudMessageServices& services, QWidget* parent)
    : QWidget(parent),
      message_(std::move(message)),
      target_(std::move(target)),
      allDevices_(allDevices),
      services_(services) {
    setObjectName(QStringLiteral("imCustomMessage"));
    // Only in a conversation with one device does a matching sender turn the bubble to the other
    // side. With all devices, target_ is not compared and isMine_ keeps its initial value.
    if (!allDevices_ && message_.senderDeviceId && *message_.senderDeviceId == target_.did) isMine_ = false;
    // Holds the whole content and is positioned by hand in resizeEvent, so the row can span the
    // list while the bubble stays narrower.
    item_ = new QWidget(this);
    auto* column = new QVBoxLayout(item_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (isTxt()) {
        copyContent_ = message_.msgData.value_or(QString());
        column->addWidget(buildTextWidget());
        auto* status = new QHBoxLayout;
        status->setContentsMargins(0, 0, 0, 0);
        status->addStretch(1);
        if (QWidget* shown = makeStatus()) status->addWidget(shown);
        auto* statusRow = new QWidget(item_);
        statusRow->setLayout(status);
        statusRow->setFixedHeight(kStatusHeight);  // the same height in every state: rows keep their size
        column->addWidget(statusRow);
    } else {
        column->addWidget(buildFileMsgWidget());
    }
    // Must come after the content is built, because copyContent_ and files_ are filled on the way
    // there.
    setAccessibleName(isTxt() ? copyContent_ : fileCountText(static_cast<qint64>(files_.size())));
}

// A message without a type counts as type 0 and is shown as text.
bool ImCustomMessageWidget::isTxt() const { return message_.msgType.value_or(0) == 0; }

// A missing source type counts as 0, so such a message is treated as remote and gets the
// download-all link.
bool ImCustomMessageWidget::isRemoteMsg() const { return message_.sourceType.value_or(0) == 0; }

QWidget* ImCustomMessageWidget::buildTextWidget() {
    const QString text = copyContent_;
    // The selection is captured by value because the action fires after this function has
    // returned. Without a selection, only copying the full text and deleting are offered.
    auto menu = [this](QMenu& menu, const QString& selected) {
        if (!selected.isEmpty()) {
            QObject::connect(menu.addAction(t().general.copy()), &QAction::triggered, this,
                             [this, selected] { services_.common->copyText(selected); });
        }
        QObject::connect(menu.addAction(t().general.copyFullText()), &QAction::triggered, this, [this] { handleCopy(); });
        QObject::connect(menu.addAction(t().general.deleteMessage()), &QAction::triggered, this, [this] { handleDelete(); });
    };
    auto* body = new MessageTextBody(text, kMaxTextLines, menu, [this] { openTextPreview(); });
    body->textView()->installEventFilter(this);  // a double click opens the whole text
    bubble_ = new CustomBubble(isMine_, body, bubbleColors(this, isMine_).fill, item_);
    return bubble_;
}

// Chooses the widget below a text: -1 gives a retry button, 0 the waiting dots, and any other
// value nothing. A missing status is read as 1, so it shows nothing; the caller must cope with the
// null result.
QWidget* ImCustomMessageWidget::makeStatus() {
    const ThemeColors colors = themeColors(this);
    const qint64 status = message_.status.value_or(1);
    if (status == -1) {
        auto* retry = new QToolButton(item_);
        retry->setObjectName(QStringLiteral("imResend"));
        retry->setIcon(makeIcon(IconKind::error, colors.error));
        retry->setIconSize({18, 18});
        retry->setAutoRaise(true);
        retry->setToolTip(t().general.sendFailedRetry());
        retry->setAccessibleName(t().general.sendFailedRetry());
        retry->setFocusPolicy(Qt::StrongFocus);
        retry->setCursor(Qt::PointingHandCursor);
        connect(retry, &QToolButton::clicked, this, &ImCustomMessageWidget::resendText);
        retry_ = retry;
        return retry;
    }
    if (status == 0) {
        sending_ = new WaveDots(colors.onBackground, item_);
        return sending_;
    }
    return nullptr;
}

QWidget* ImCustomMessageWidget::buildFileMsgWidget() {
    const Strings& strings = t();
    const BubbleColors colors = bubbleColors(this, isMine_);
    const Result<FileMsgReqBody> body = FileMsgReqBody::fromJsonText(message_.msgData.value_or(QString()));
    // If the body can't be parsed, files_ stays empty and the bubble is still built, with a total
    // size of 0, no file rows and a count of zero files.
    if (body) files_ = body->files;
    else imCustomMessageWidgetLog.warning(QStringLiteral("构建文件body失败："), body.error().message);
    qint64 total = 0;
    for (const MsgFileData& file : files_) total += file.fileSize;

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* labels = new QWidget;
    auto* labelColumn = new QVBoxLayout(labels);
    labelColumn->setContentsMargins(0, 0, 0, 0);
    labelColumn->setSpacing(0);
    auto* source = new QLabel(isRemoteMsg() ? strings.general.remote() : strings.general.local());
    setTextStyle(source, 14, QFont::DemiBold, colors.content);
    auto* sizes = new QLabel(strings.general.totalSize(asReadableFileSize(total)));
    setTextStyle(sizes, 11, QFont::Normal, colors.content);
    labelColumn->addWidget(source);
    labelColumn->addWidget(sizes);
    if (isRemoteMsg()) {
        downloadAll_ = linkButton(strings.general.downloadAll(), content);
        connect(downloadAll_, &QAbstractButton::clicked, this, [this] { downloadAll(); });
        column->addWidget(new WrappingPair(labels, downloadAll_));
    } else {
        column->addWidget(labels);
    }
    // The bubble lists at most kFilesShown files. One file more than that leaves the number of
    // rows unchanged and adds the view-all link, which opens the complete list.
    const std::size_t shown = std::min<std::size_t>(files_.size(), kFilesShown);
    for (std::size_t i = 0; i < shown; ++i) {
        const MsgFileData& file = files_[i];
        // The tap handler copies the file entry, so it doesn't depend on the loop's reference. The
        // row also receives the full list, not just the files shown here.
        auto* row = new ImFileItemWidget(files_, file, [this, file] { handleFileMsgTap(file); }, isMine_,
                                         isRemoteMsg(), services_);
        rows_.push_back(row);
        column->addWidget(row);
    }
    if (files_.size() > kFilesShown) {
        viewAll_ = linkButton(strings.general.viewAll(), content);
        connect(viewAll_, &QAbstractButton::clicked, this, &ImCustomMessageWidget::showAllFiles);
        column->addWidget(viewAll_, 0, Qt::AlignLeading);
    }
    auto* count = new QLabel(fileCountText(static_cast<qint64>(files_.size())));
    setTextStyle(count, 11, QFont::Normal, colors.content);
    auto* time = new QLabel(longDateTimeText(message_.timestamp.value_or(QDateTime())));
    time->setWordWrap(true);  // a long date in a narrow bubble takes a second line
    setTextStyle(time, 11, QFont::Normal, colors.content);
    column->addWidget(new WrappingPair(count, time));
    bubble_ = new CustomBubble(isMine_, content, colors.fill, item_);
    return bubble_;
}

void ImCustomMessageWidget::handleFileMsgTap(const MsgFileData& file) {
    // Looked up on each tap rather than remembered, since the state and local path can change
    // after the bubble was built.
    const LocalFileMsgTbCompanion* row = services_.files->getFileMsg(file.fileId);
    if (!row) return toast(t().fileMenu.messageMissing());
    const qint64 state = row->fileHandleState ? row->fileHandleState->value_or(0) : 0;
    // This check must precede the path check: a file waiting for a manual download may have no
    // local copy yet, and a tap should start the download instead of reporting it missing.
    if (state == filestate::kManualDownload) {
        services_.files->addDownloadFileMsg(file, true);
        return toast(t().fileMenu.downloadStarted());
    }
    const QString path = row->fileLocalPath.value_or(QString());
    if (path.isEmpty() || !QFileInfo(path).isFile()) return toast(t().general.fileNotExist());
    const ChatMessageServices& common = *services_.common;
    if (file.fileType == 11) {
        // A video plays on a page of its own, as in the file manager.
        if (common.pushPage) common.pushPage(new VideoPreviewWidget(path), file.fileName, nullptr, true);
        return;
    }
    if (file.fileType == 10) {
        std::vector<MediaFileModel> media;
        // The gallery gets every file of type 10 in this message, in message order, not just the
        // tapped one. A file with no stored row is still included with an empty path, and the
        // tapped file's id is passed along to identify it.
        for (const MsgFileData& each : files_) {
            if (each.fileType != 10) continue;
            const LocalFileMsgTbCompanion* stored = services_.files->getFileMsg(each.fileId);
            media.push_back({each.fileId, stored ? stored->fileLocalPath.value_or(QString()) : QString(), false});
        }
        if (common.pushPage) {
            common.pushPage(new ConversationGalleryPage(std::move(media), file.fileId, common.popPage),
                            t().general.preview(), nullptr, false);
        }
        return;
    }
    // The extension counts as well as the type, ignoring case: a path ending in "report.PDF" is
    // handled as a PDF even if the message gives it another type.
    const bool pdf = file.fileType == 12 || path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
    const FileType type = pdf ? FileType::pdf : file.getFileTypeEnum();
    // A true result means the tap is dealt with. Otherwise the file is handed to the openFile
    // service with the same type and path.
    if (openOwnFilePreview(type, path, common.pushPage, [this](const QString& text) { toast(text); })) return;
    common.openFile(this, type, path);
}

// Queues the files that wait for a manual download or have failed, skips the rest, and returns how
// many were queued. With one waiting, one failed and one lacking a stored row, it queues and
// returns 2. The toast appears in either case, with its own text for zero.
int ImCustomMessageWidget::downloadAll() {
    int queued = 0;
    for (const MsgFileData& file : files_) {
        const LocalFileMsgTbCompanion* row = services_.files->getFileMsg(file.fileId);
        if (!row) continue;
        const qint64 state = row->fileHandleState ? row->fileHandleState->value_or(0) : 0;
        if (state != filestate::kManualDownload && state != filestate::kFailed) continue;
        services_.files->addDownloadFileMsg(file, true);
        ++queued;
    }
    const Strings& strings = t();
    toast(queued == 0 ? strings.general.noFilesToDownload()
                      : strings.general.downloadTaskAdded() + isolateValue(QString::number(queued)) + strings.general.downloadTasks(queued));
    return queued;
}

void ImCustomMessageWidget::showAllFiles() {
    auto* sheet = new QDialog(this);
    // Each call builds a new sheet, and closing it deletes it with its rows. It has to live on the
    // heap because open() returns at once, while the sheet is still showing.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setAccessibleName(t().general.viewAll());
    sheet->setWindowTitle(t().general.viewAll());
    sheet->setMinimumSize(360, 400);
    auto* column = new QVBoxLayout(sheet);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    auto* close = new QToolButton(sheet);
    close->setIcon(makeIcon(IconKind::close, themeColors(this).onBackground));
    close->setToolTip(t().general.close());
    close->setAccessibleName(t().general.close());
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, sheet, &QDialog::close);
    top->addWidget(close);
    column->addLayout(top);
    auto* scroll = new QScrollArea(sheet);
    // Only a frame around the controls, which Tab reaches and scrolls into view: no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setSpacing(6);
    for (const MsgFileData& file : files_) {
        // These rows cover all files, including those already in the bubble. They are not added to
        // rows_, as they disappear with the sheet and would leave dangling pointers there.
        rows->addWidget(new ImFileItemWidget(files_, file, [this, file] { handleFileMsgTap(file); }, isMine_,
                                             isRemoteMsg(), services_));
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    sheet->open();
}

void ImCustomMessageWidget::handleCopy() {
    // An empty text leaves the clipboard untouched and only shows a notice.
    if (copyContent_.isEmpty()) return toast(t().fileMenu.clipboardEmpty());
    services_.common->copyText(copyContent_);
    toast(t().fileMenu.copied());
}

void ImCustomMessageWidget::handleDelete() {
    services_.messages->deleteMsg(isRemoteMsg(), message_.msgId.value_or(QString()));
}

void ImCustomMessageWidget::resendText() {
    // Sends the text again to the receiver recorded in the message, not to target_, with this
    // device's own id as the sender.
    services_.messages->sendTxtMessage(message_.receiverDeviceId.value_or(QString()), services_.ownDid(), copyContent_);
}

void ImCustomMessageWidget::openTextPreview() {
    const ChatMessageServices& common = *services_.common;
    if (!common.pushPage) return;
    // The preview page needs a working copy function, so the plain clipboard copy stands in when
    // the service has none.
    auto* page = new TextPreviewPage(copyContent_, common.copyText ? common.copyText : TextCopier(copyTextToClipboard));
    common.pushPage(page, TextPreviewPage::title(), page->copyButton(), true);
}

void ImCustomMessageWidget::toast(const QString& text) {
    if (services_.common->toast) services_.common->toast(this, text);
}

// Gives the item its preferred width, limited by the room inside the row paddings. With a room of
// 300, a hint of 420 becomes 300, and a hint of 80 with a minimum of 120 becomes 120. The lower
// bound is itself cut to the room, since std::clamp requires it not to exceed the upper one: a
// room of 100 with that minimum gives 100. Room is at least 1, even for a very narrow row.
int ImCustomMessageWidget::itemWidthFor(int width) const {
    const int room = std::max(1, maxBubbleWidth(width - 2 * kRowPaddingX));
    return std::clamp(item_->sizeHint().width(), std::min(item_->minimumSizeHint().width(), room), room);
}

QSize ImCustomMessageWidget::sizeHint() const {
    const QSize item = item_->sizeHint();
    return {item.width() + 2 * kRowPaddingX, item.height() + 2 * kRowPaddingY};
}

// Small and independent of the content, so a long text or file name doesn't keep the list from
// being narrowed.
QSize ImCustomMessageWidget::minimumSizeHint() const { return {2 * kRowPaddingX + 40, 2 * kRowPaddingY + 24}; }

int ImCustomMessageWidget::heightForWidth(int width) const {
    // The height is asked for at the width resizeEvent will really use, not at the full row width.
    // A different width would wrap the text differently and cut it off or leave a gap.
    const int itemWidth = itemWidthFor(width);
    const int itemHeight = item_->hasHeightForWidth() ? item_->heightForWidth(itemWidth) : item_->sizeHint().height();
    return itemHeight + 2 * kRowPaddingY;
}

void ImCustomMessageWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int itemWidth = itemWidthFor(width());
    const int itemHeight = height() - 2 * kRowPaddingY;
    // Computed for left-to-right and then mirrored by visualRect. If kRowPaddingX were 12, an own
    // item 200 wide in a row of 400 would get x = 188, which becomes 12 in a right-to-left layout.
    const int x = isMine_ ? width() - kRowPaddingX - itemWidth : kRowPaddingX;
    item_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), QRect(x, kRowPaddingY, itemWidth, itemHeight)));
}

bool ImCustomMessageWidget::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the double click, so the text view's own handling of it doesn't run
    // as well. Other events pass through unchanged.
    if (event->type() == QEvent::MouseButtonDblClick) {
        openTextPreview();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qm
