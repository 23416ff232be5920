#pragma once

#include "ui/views/activatable.h"
#include "ui/views/list_card.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace qm {

class UserStateNotifier;

// The file helper's card in the own-devices section of the connections list: its icon, the title
// "All devices" with a cloud badge and the newest message of the conversation with all own
// devices. A tap (or Enter or Space) runs the list's action; screen readers see a button.
class FileHelperListItem : public ListCard, public Activatable {
    Q_OBJECT
public:
    // `user` none reads as signed out; `preview` empty: the conversation has no message.
    FileHelperListItem(std::function<void()> onTap, std::optional<QColor> highlight, QString preview,
                       const UserStateNotifier* user, QWidget* parent = nullptr);

    // "No messages" while signed out or without a message, else the newest message's line.
    QString recentlyMsgDescription() const;

    void activate() override;
    bool canActivate() const override { return static_cast<bool>(onTap_); }

protected:
    void refresh() override;
    void tap() override;
    void changeEvent(QEvent* event) override;

private:
    std::function<void()> onTap_;
    QString preview_;
    const UserStateNotifier* user_;
};

}  // namespace qm
