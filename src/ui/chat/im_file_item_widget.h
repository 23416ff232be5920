#pragma once

#include "core/db/local_file_msg_tb.h"
#include "core/lan/msg_file_data.h"
#include "ui/chat/cloud_file_menu_handler.h"
#include "ui/chat/cloud_message_services.h"
#include "ui/views/kvo_dragable_widget.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QProgressBar;

namespace qm {

// One file of a cloud file message: thumbnail, name (red when its local file is gone), transfer
// state or progress, and size. Follows the file's row in the cloud file store. A tap (Enter,
// Space) runs `onTap`; right click, a long press or the menu key opens the file menu; the file can
// be dragged out of the window.
class ImFileItemWidget : public QWidget {
    Q_OBJECT
public:
    ImFileItemWidget(std::vector<MsgFileData> files, MsgFileData file, std::function<void()> onTap, bool isMine,
                     bool isRemote, const CloudMessageServices& services, QWidget* parent = nullptr);

    // The file's row in the store, or none.
    const LocalFileMsgTbCompanion* fileRow() const;
    // A file lies at the row's path.
    static bool isFileExist(const LocalFileMsgTbCompanion* row);
    // The state line as shown; empty while the progress bar shows.
    QString subtitleText() const;
    bool showsProgress() const;
    // The file as the menu acts on it: the message's record with the row's local path.
    MsgFileData menuFile() const;
    std::unique_ptr<QMenu> buildMenu();

    QLabel* title() const { return title_; }
    KVODragableWidget* dragSource() const { return drag_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refresh();
    std::optional<DragItem> dragItem() const;
    void openMenuAt(const QPoint& globalPosition);

    std::vector<MsgFileData> files_;
    MsgFileData file_;
    std::function<void()> onTap_;
    bool isMine_;
    bool isRemote_;
    const CloudMessageServices& services_;
    CloudFileMenuHandler menu_;
    QLabel* title_;
    QLabel* stateText_;
    QProgressBar* progress_;
    KVODragableWidget* drag_;
    QTimer longPress_;
};

}  // namespace qm
