/*
 * Builds one row of a device conversation and turns mouse, keyboard and menu input into actions on
 * its message. The constructor settles the kind once, builds the matching item, keeps at most one
 * status widget for the line below it, and wraps the item in a drag source whose events pass
 * through eventFilter. Actions go out through callbacks of the shared services, which are held by
 * reference and so have to outlive the row. The height given to the list and the real layout both
 * come from itemWidthFor and itemHeightFor, so a change to one side must keep the other in step.
 */
#include "ui/chat/custom_device_message_widget.h"

#include "core/foundation/format_utils.h"
#include "core/foundation/logger.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "ui/chat/bubble_colors.h"
#include "ui/chat/custom_bubble.h"
#include "ui/chat/message_items.h"
#include "ui/chat/message_row_metrics.h"
#include "ui/chat/spoken_conversation_entry.h"
#include "ui/preview/own_file_preview.h"
#include "ui/preview/text_preview_page.h"
#include "ui/views/elided_label.h"
#include "ui/views/icons.h"
#include "ui/views/kvo_dragable_widget.h"
#include "ui/views/long_press.h"
#include "ui/views/theme_colors.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

namespace qm {
namespace {

const Logger customDeviceMessageWidgetLog(QStringLiteral("CustomMessageWidget"));

constexpr int kStatusGap = 2;

CustomDeviceMessageWidget::Kind kindOf(const UnifyMessage& message) {
    using Kind = CustomDeviceMessageWidget::Kind;
    // Direct messages are sorted out first, so the type checks below see file entries only;
    // whatever is neither video nor image ends up as a plain file.
    if (message.directMessage()) return Kind::text;
    if (message.isVideo()) return Kind::video;
    if (message.isImage()) return Kind::image;
    return Kind::file;
}

// The text shown for an image without a local path.
QString missingImageText(const UnifyMessage& message) {
    const ReceiveHistoryEntry* received = message.receiveHistory();
    // A received image that went to the system gallery has no path either, so it gets its own
    // wording instead of being reported as missing.
    const QString reason = received && received->savedToGallery ? t().general.fileSavedToGallery()
                                                                 : t().general.imageNotExist();
    return reason + isolateValue(message.getFileName());
}

}  // namespace

// kindOf reads the member message_, because the parameter has been moved from by then; this relies
// on message_ being declared before kind_.
CustomDeviceMessageWidget::CustomDeviceMessageWidget(Device device, ChatUser user, UnifyMessage message, bool isMine,
                                                     const ChatMessageServices& services, QWidget* parent)
    : QWidget(parent),
      device_(std::move(device)),
      user_(std::move(user)),
      message_(std::move(message)),
      isMine_(isMine),
      services_(services),
      kind_(kindOf(message_)),
      handler_(services_, this) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(spokenConversationEntry(message_));
    // For a text this also sets status_, so the history branches below concern file entries.
    QWidget* item = makeItem();
    // The label is stored twice: status_ is what the layout places, while outcome_ or saved_ tells
    // which sort it is. A received file without a path gets no label.
    if (const SendHistoryEntry* sent = message_.sendHistory()) {
        status_ = outcome_ = makeOutcomeLabel(sent->outcome);
    } else if (const ReceiveHistoryEntry* received = message_.receiveHistory(); received && received->path) {
        status_ = saved_ = makeSavedLabel(*received->path);
        setAccessibleDescription(saved_->text());
    }
    // Name and path are copied now, but the drag item is built when the lambda is called, so it
    // needs nothing from the row at that moment.
    drag_ = new KVODragableWidget(
        [name = message_.getFileName(), path = getFilePath(message_)] { return DragItem::forFile(name, path, name); },
        item, this);
    // An event filter sees each event before drag_ does, which lets the row time a press while
    // dragging still works.
    drag_->installEventFilter(this);
    // The timer does double duty: firing opens the menu, and still running at release marks the
    // press as a tap.
    longPress_.setSingleShot(true);
    longPress_.setInterval(kLongPressMs);
    connect(&longPress_, &QTimer::timeout, this, [this] { openMenuAt(QCursor::pos()); });
}

CustomDeviceMessageWidget::~CustomDeviceMessageWidget() = default;

QWidget* CustomDeviceMessageWidget::makeItem() {
    const BubbleColors colors = bubbleColors(this, isMine_);
    switch (kind_) {
        case Kind::text: return makeTextItem(*message_.directMessage());
        case Kind::image: {
            const std::optional<QString> path = getFilePath(message_);
            auto* image = new ImageItem(path, path ? QString() : missingImageText(message_));
            image->setCursor(Qt::PointingHandCursor);
            return image;
        }
        case Kind::video: {
            // A video shows its full local path when one is known and falls back to the file name;
            // other files show the name alone.
            const QString shown = getFilePath(message_).value_or(message_.getFileName());
            bubble_ = new CustomBubble(isMine_, fileRow(IconKind::video, shown, colors.content), colors.fill);
            bubble_->setCursor(Qt::PointingHandCursor);
            return bubble_;
        }
        case Kind::file: {
            const bool apk = message_.isTargetFileType(FileType::apk);
            bubble_ = new CustomBubble(isMine_, fileRow(apk ? IconKind::apk : IconKind::file, message_.getFileName(), colors.content),
                                       colors.fill);
            // Text and PDF files open on a tap; the others are there to be dragged.
            const FileType type = message_.getFileType();
            const bool opens = type == FileType::text || type == FileType::pdf;
            bubble_->setCursor(opens ? Qt::PointingHandCursor : Qt::SizeAllCursor);
            return bubble_;
        }
    }
    return nullptr;
}

QWidget* CustomDeviceMessageWidget::makeTextItem(const DirectMessageEntry& entry) {
    const BubbleColors colors = bubbleColors(this, isMine_);
    const QString text = entry.data;
    // Strings are fetched when the menu is filled, so it follows the current language. The
    // selection is captured by value, since the action fires after this function has returned.
    auto menu = [this](QMenu& menu, const QString& selected) {
        const Strings& strings = t();
        QObject::connect(menu.addAction(strings.general.deleteMessage()), &QAction::triggered, this,
                         [this] { handler_.handleDelete(message_); });
        QObject::connect(menu.addAction(strings.general.copyFullText()), &QAction::triggered, this,
                         [this] { handler_.handleCopy(message_); });
        if (!selected.isEmpty()) {
            QObject::connect(menu.addAction(strings.general.copy()), &QAction::triggered, this,
                             [this, selected] { services_.copyText(selected); });
        }
    };
    auto* body = new MessageTextBody(text, kMaxTextLines, menu, [this, text] { openTextPreview(text); });
    body->textView()->installEventFilter(this);  // a double click opens the whole text
    bubble_ = new CustomBubble(isMine_, body, colors.fill);
    // The sending state is shown for this device's own messages.
    if (message_.author().id == user_.id) status_ = makeStatus(entry);
    return bubble_;
}

// Returns null for every state but failed and sending; status_ then stays null and the row
// reserves no line for it.
QWidget* CustomDeviceMessageWidget::makeStatus(const DirectMessageEntry& entry) {
    const ThemeColors colors = themeColors(this);
    if (entry.status == DirectMessageEntry::failed) {
        auto* retry = new QToolButton(this);
        retry->setIcon(makeIcon(IconKind::error, colors.error));
        retry->setIconSize({18, 18});
        retry->setAutoRaise(true);
        retry->setToolTip(t().general.sendFailedRetry());
        retry->setAccessibleName(t().general.sendFailedRetry());
        retry->setFocusPolicy(Qt::StrongFocus);
        retry->setCursor(Qt::PointingHandCursor);
        // The entry is copied into the handler, so a retry does not depend on the reference passed
        // to makeStatus.
        connect(retry, &QToolButton::clicked, this, [this, entry] { handleFailedMsgResend(services_, device_, entry); });
        retry_ = retry;
        return retry;
    }
    if (entry.status == DirectMessageEntry::sending) {
        sending_ = new WaveDots(colors.onBackground, this);
        return sending_;
    }
    return nullptr;
}

IconTextRow* CustomDeviceMessageWidget::fileRow(IconKind icon, const QString& text, const QColor& color) {
    auto* row = new IconTextRow(icon, text, color);
    row->setDetail(isolateValue(asReadableFileSize(message_.getFileSize())));
    return row;
}

QLabel* CustomDeviceMessageWidget::makeOutcomeLabel(SendOutcome outcome) {
    // A file that did not reach the peer must not look like one that did.
    const bool sent = outcome == SendOutcome::sent;
    auto* label = new QLabel(sent ? t().sendHistory.sent() : sendOutcomeLabel(outcome), this);
    label->setObjectName(QStringLiteral("sendOutcome"));
    // Plain text keeps the label from reading its content as markup.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    const ThemeColors colors = themeColors(this);
    palette.setColor(QPalette::WindowText, sent ? colors.muted : colors.error);
    label->setPalette(palette);
    return label;
}

QLabel* CustomDeviceMessageWidget::makeSavedLabel(const QString& path) {
    // absolutePath() drops the file name: /a/b/c.jpg gives /a/b.
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    auto* label = new ElidedLabel(t().fileViews.savedIn(isolateValue(folder)), this);
    label->setObjectName(QStringLiteral("savedIn"));
    label->setElideMode(Qt::ElideMiddle);  // the folder's own name stays at the end
    // The label may cut the folder in the middle, so the tooltip carries it whole.
    label->setToolTip(folder);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, themeColors(this).muted);
    label->setPalette(palette);
    return label;
}

// Works in three steps: mark the entry as sending, post a copy, then store delivered or failed. It
// is static and chained on the application object, so it needs no live row.
void CustomDeviceMessageWidget::handleFailedMsgResend(const ChatMessageServices& services, const Device& device,
                                                      const DirectMessageEntry& failed) {
    // The view is redrawn (and may be gone) as soon as the status changes; the steps hold what
    // they need.
    const auto update = services.updateEntryState;
    const auto send = services.sendDirectMessage;
    // The result of the first update is not looked at: the message is posted even when the sending
    // state could not be stored.
    update(failed, DirectMessageEntry::sending).then(QCoreApplication::instance(), [update, send, device, failed](Status) {
        // Only the posted copy gets the new time; the state updates keep naming the original
        // entry.
        DirectMessageEntry copy = failed;
        copy.timestamp = QDateTime::currentDateTime();
        send(device, copy, [update, failed](const Status& sent) {
            if (sent.ok()) {
                customDeviceMessageWidgetLog.info(t().general.sendSuccess());
                update(failed, DirectMessageEntry::delivered);
            } else {
                customDeviceMessageWidgetLog.warning(t().general.sendFailed(), sent.error().message);
                update(failed, DirectMessageEntry::failed);
            }
        });
    });
}

// Resolves to an empty list both when the host offers no conversation and when reading it fails,
// so callers handle one case, not an error as well.
Future<std::vector<MediaFileModel>> CustomDeviceMessageWidget::galleryEntries() {
    if (!services_.conversationOf) return ready(std::vector<MediaFileModel>());
    auto [future, promise] = Future<std::vector<MediaFileModel>>::make();
    services_.conversationOf(device_).then(this, [platform = services_.platform, promise = promise](
                                                     Result<std::vector<UnifyMessage>> conversation) {
        if (!conversation) {
            customDeviceMessageWidgetLog.warning(QStringLiteral("the conversation cannot be read for the gallery"),
                                                 conversation.error().message);
            return promise.set({});
        }
        promise.set(galleryMedia(*conversation, platform));
    });
    return future;
}

void CustomDeviceMessageWidget::tap() {
    switch (kind_) {
        // kindOf yields text only when directMessage() is non-null, so the pointer can be followed
        // here and in eventFilter.
        case Kind::text: openTextPreview(message_.directMessage()->data); return;
        case Kind::image:
        case Kind::video: openGallery(); return;
        case Kind::file: tapFile(); return;
    }
}

void CustomDeviceMessageWidget::openGallery() {
    galleryEntries().then(this, [this](std::vector<MediaFileModel> entries) { openGalleryAt(std::move(entries)); });
}

void CustomDeviceMessageWidget::openGalleryAt(std::vector<MediaFileModel> entries) {
    const QString id = message_.getId();
    // Entries are matched by id. An empty list, such as after a failed read, counts as not listed,
    // so an image then opens through openFile too, provided it has a path.
    const bool listed = std::any_of(entries.begin(), entries.end(), [&id](const MediaFileModel& e) { return e.id == id; });
    if (!listed) {
        // A video where the gallery holds pictures only: the system's player shows it.
        if (const std::optional<QString> path = getFilePath(message_)) services_.openFile(this, message_.getFileType(), *path);
        return;
    }
    if (!services_.pushPage) return;
    // popPage becomes the gallery's close callback, so closing the gallery takes the pushed page
    // off again.
    services_.pushPage(new ConversationGalleryPage(std::move(entries), id, services_.popPage), t().general.preview(),
                       nullptr, false);
}

void CustomDeviceMessageWidget::tapFile() {
    const std::optional<QString> path = getFilePath(message_);
    // Packages are handled first because on Android they are opened through openFile, not
    // previewed. Both a recorded path and an existing file are needed; otherwise a message says
    // the file is gone. On other platforms they fall through to the preview call below.
    if (services_.platform == Platform::Android && message_.isTargetFileType(FileType::apk)) {
        if (path && message_.isFileExist()) services_.openFile(this, FileType::apk, *path);
        else if (services_.toast) services_.toast(this, t().general.apkFileNotExist());
        return;
    }
    // Other files are there to be dragged out.
    const auto toast = [this](const QString& text) {
        if (services_.toast) services_.toast(this, text);
    };
    // A missing path is passed on as an empty string.
    openOwnFilePreview(message_.getFileType(), path.value_or(QString()), services_.pushPage, toast);
}

void CustomDeviceMessageWidget::openTextPreview(const QString& text) {
    if (!services_.pushPage) return;
    // Without a copier from the host, the plain clipboard function is used.
    auto* page = new TextPreviewPage(text, services_.copyText ? services_.copyText : TextCopier(copyTextToClipboard));
    services_.pushPage(page, TextPreviewPage::title(), page->copyButton(), true);
}

std::unique_ptr<QMenu> CustomDeviceMessageWidget::buildMenu() {
    auto menu = std::make_unique<QMenu>(this);
    handler_.fillMenu(*menu, message_);
    return menu;
}

void CustomDeviceMessageWidget::openMenuAt(const QPoint& globalPosition) {
    // exec() runs its own event loop, so a press still being timed could otherwise open a second
    // menu on top of this one.
    longPress_.stop();
    const std::unique_ptr<QMenu> menu = buildMenu();
    menu->exec(globalPosition);
}

int CustomDeviceMessageWidget::itemWidthFor(int width) const {
    const int available = qMax(1, maxBubbleWidth(width - 2 * kRowPaddingX));
    // With 400 pixels between the paddings, 280 are available: an item asking for 350 is cut to
    // 280 and one asking for 120 keeps 120. The lower bound is capped too, because a minimum of
    // 300 would otherwise exceed the upper bound that qBound is given.
    return qBound(qMin(drag_->minimumSizeHint().width(), available), drag_->sizeHint().width(), available);
}

int CustomDeviceMessageWidget::itemHeightFor(int itemWidth) const {
    return drag_->hasHeightForWidth() ? drag_->heightForWidth(itemWidth) : drag_->sizeHint().height();
}

QSize CustomDeviceMessageWidget::sizeHint() const {
    // Undoes the 70 percent limit: an item 280 wide asks for 400 plus the paddings, and 70 percent
    // of 400 is 280 again.
    const int width = drag_->sizeHint().width() * 10 / 7 + 2 * kRowPaddingX;
    return {width, heightForWidth(width)};
}

QSize CustomDeviceMessageWidget::minimumSizeHint() const { return {2 * kRowPaddingX + 40, heightForWidth(400)}; }

int CustomDeviceMessageWidget::heightForWidth(int width) const {
    // Has to add up the same parts as resizeEvent: padding, item, and the gap and status line only
    // when there is a status.
    const int status = status_ ? kStatusGap + kStatusHeight : 0;
    return 2 * kRowPaddingY + itemHeightFor(itemWidthFor(width)) + status;
}

void CustomDeviceMessageWidget::resizeEvent(QResizeEvent*) {
    const int itemWidth = itemWidthFor(width());
    const int itemHeight = itemHeightFor(itemWidth);
    // Own items at the end of the row; visualRect mirrors the row in right-to-left layouts.
    const int x = isMine_ ? width() - kRowPaddingX - itemWidth : kRowPaddingX;
    drag_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), QRect(x, kRowPaddingY, itemWidth, itemHeight)));
    if (status_) {
        // On the author's side, cut to the row when longer.
        const QSize size(qMin(status_->sizeHint().width(), qMax(1, width() - 2 * kRowPaddingX)), kStatusHeight);
        // Only the saved-folder line of a received file goes to the start of the row. A text's
        // sending state stays at the end even if isMine_ is false, since makeTextItem decides by
        // author id.
        const int left = isMine_ || !saved_ ? width() - kRowPaddingX - size.width() : kRowPaddingX;
        const QRect box(left, kRowPaddingY + itemHeight + kStatusGap, size.width(), size.height());
        status_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
    }
}

void CustomDeviceMessageWidget::paintEvent(QPaintEvent*) {
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(themeColors(this).primary, 2));
    // The ring lies two pixels outside the item, because children paint over their parent and
    // would hide a ring drawn within it.
    painter.drawRoundedRect(QRectF(drag_->geometry()).adjusted(-2, -2, 2, 2), 12, 12);
}

void CustomDeviceMessageWidget::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        // Returning here consumes the key; other keys go to the base class, which leaves them for
        // the parent to handle.
        case Qt::Key_Space: tap(); return;
        default: QWidget::keyPressEvent(event);
    }
}

void CustomDeviceMessageWidget::contextMenuEvent(QContextMenuEvent* event) {
    // A menu opened from the keyboard has no meaningful pointer position, so it appears at the
    // item's centre.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(drag_->geometry().center())
                                                                     : event->globalPos();
    openMenuAt(at);
}

void CustomDeviceMessageWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The ring depends on hasFocus(), so gaining or losing focus calls for a repaint.
    update();
}

void CustomDeviceMessageWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// Taps and long presses on the item, and double clicks on the text.
bool CustomDeviceMessageWidget::eventFilter(QObject* watched, QEvent* event) {
    // Text rows filter two widgets, and this branch serves the text view. While the item is being
    // built drag_ is still null, so early events of the text view land here as well.
    if (kind_ == Kind::text && watched != drag_) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            openTextPreview(message_.directMessage()->data);
            // Returning true keeps the double click from reaching the text view.
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched != drag_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Only the left button is timed; a right click arrives through contextMenuEvent.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) longPress_.start();
            break;
        case QEvent::MouseMove:
            // Once the pointer moves, the press is treated as a drag and ends as neither a tap nor
            // a long press.
            longPress_.stop();
            break;
        case QEvent::MouseButtonRelease:
            // A running timer means a short press without movement. After a long press it has
            // already fired, so letting go does not also tap.
            if (longPress_.isActive() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                longPress_.stop();
                // A single click on a text does nothing, which leaves the double click free to
                // open the preview.
                if (kind_ != Kind::text) tap();
            }
            break;
        // A double click comes as press, release, double click, release. It does not restart the
        // timer, so the second release triggers no second tap and an image opens once.
        case QEvent::MouseButtonDblClick:
            if (kind_ == Kind::text) openTextPreview(message_.directMessage()->data);
            break;
        default: break;
    }
    // The base filter returns false, so drag_ still receives the event and can start its drag.
    return QWidget::eventFilter(watched, event);
}

}  // namespace qm
