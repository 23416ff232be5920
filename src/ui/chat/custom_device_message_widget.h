#pragma once

#include "core/cloud/unify_message.h"
#include "core/foundation/device.h"
#include "ui/chat/chat_message_services.h"
#include "ui/chat/conversation_gallery.h"
#include "ui/chat/unify_file_handler.h"
#include "ui/views/icons.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QMenu;

namespace qm {

class CustomBubble;
class IconTextRow;
class KVODragableWidget;

// One entry of a device conversation: a direct message as a text bubble (own ones with their
// sending state and a retry button), an image as a picture, a video and any other file as a
// bubble with an icon and the file's size. Under an own file a line says how its sending ended,
// under a received one the folder it was saved in. Each item can be dragged out of the window
// and has the entry's menu on a right click, a long press or the menu key. Own entries stand at
// the end of the row (mirrored in right-to-left layouts). Cheap to make: nothing but a stat of the file happens before the
// item is drawn, and its height for a width is known without showing it.
class CustomDeviceMessageWidget : public QWidget {
    Q_OBJECT
public:
    enum class Kind { text, video, image, file };

    CustomDeviceMessageWidget(Device device, ChatUser user, UnifyMessage message, bool isMine,
                              const ChatMessageServices& services, QWidget* parent = nullptr);
    ~CustomDeviceMessageWidget() override;

    // Puts the failed message into the sending state, posts a copy stamped now to `device` and
    // stores the outcome (delivered or failed again). Goes on after the view is gone.
    static void handleFailedMsgResend(const ChatMessageServices& services, const Device& device,
                                      const DirectMessageEntry& failed);

    const UnifyMessage& message() const { return message_; }
    bool isMine() const { return isMine_; }
    Kind kind() const { return kind_; }

    // The parts, for hosts and tests.
    KVODragableWidget* dragSource() const { return drag_; }
    CustomBubble* bubble() const { return bubble_; }          // null for an image
    QAbstractButton* retryButton() const { return retry_; }   // own failed texts only
    QWidget* sendingIndicator() const { return sending_; }   // own texts being sent only
    QLabel* outcomeLabel() const { return outcome_; }         // own files: how the sending ended
    QLabel* savedLabel() const { return saved_; }             // received files: the folder they went to
    const UnifyFileHandler& fileHandler() const { return handler_; }

    // What a tap does: the text preview, the gallery, or the file's own action.
    void tap();
    // The entry's menu as it stands now.
    std::unique_ptr<QMenu> buildMenu();
    // The gallery's pages for this conversation; none when it cannot be read.
    Future<std::vector<MediaFileModel>> galleryEntries();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeItem();
    QWidget* makeTextItem(const DirectMessageEntry& entry);
    QWidget* makeStatus(const DirectMessageEntry& entry);
    // A file's bubble content: icon, name and the file's size under it.
    IconTextRow* fileRow(IconKind icon, const QString& text, const QColor& color);
    QLabel* makeOutcomeLabel(SendOutcome outcome);
    QLabel* makeSavedLabel(const QString& path);
    void openGallery();
    // The gallery at this entry's page, or the system's player when the gallery does not hold it.
    void openGalleryAt(std::vector<MediaFileModel> entries);
    void tapFile();
    void openTextPreview(const QString& text);
    void openMenuAt(const QPoint& globalPosition);
    // The item's width in a row `width` pixels wide.
    int itemWidthFor(int width) const;
    int itemHeightFor(int itemWidth) const;

    Device device_;
    ChatUser user_;
    UnifyMessage message_;
    bool isMine_;
    const ChatMessageServices& services_;
    Kind kind_;
    UnifyFileHandler handler_;
    CustomBubble* bubble_ = nullptr;
    QAbstractButton* retry_ = nullptr;
    QWidget* sending_ = nullptr;
    QWidget* status_ = nullptr;
    QLabel* outcome_ = nullptr;
    QLabel* saved_ = nullptr;
    KVODragableWidget* drag_ = nullptr;
    QTimer longPress_;
};

}  // namespace qm
