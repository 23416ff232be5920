#pragma once

#include "ui/views/list_tile_look.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsDropShadowEffect;
class QLabel;

namespace qm {

class ElidedLabel;
class UserStateNotifier;

// The file helper's card in the own-devices section of the connections list: its icon, the title
// "All devices" with a cloud badge and the newest message of the conversation with all own
// devices. A tap (or Enter or Space) runs the list's action.
class FileHelperListItem : public QWidget {
    Q_OBJECT
public:
    // `user` none reads as signed out; `preview` empty: the conversation has no message.
    FileHelperListItem(std::function<void()> onTap, std::optional<QColor> highlight, QString preview,
                       const UserStateNotifier* user, QWidget* parent = nullptr);

    // "No messages" while signed out or without a message, else the newest message's line.
    QString recentlyMsgDescription() const;
    const ListTileLook& look() const { return look_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    std::function<void()> onTap_;
    QString preview_;
    const UserStateNotifier* user_;
    ListTileLook look_;
    ElidedLabel* title_;
    QLabel* badge_;
    ElidedLabel* line_;
    QGraphicsDropShadowEffect* shadow_;
};

}  // namespace qm
