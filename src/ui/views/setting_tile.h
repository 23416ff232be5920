#pragma once

#include "ui/views/icons.h"
#include "ui/views/text_row_button.h"

#include <QColor>

#include <optional>

class QLabel;

namespace qm {

// A settings row: an optional icon, a title over a subtitle and an optional trailing control. The
// whole row is one button, so it takes focus and reacts to Enter and Space.
class SettingTile : public TextRowButton {
    Q_OBJECT
public:
    SettingTile(std::optional<IconKind> icon, const QColor& iconColor, const QString& title, const QString& subtitle,
                QWidget* trailing, QWidget* parent = nullptr);

    void setSubtitle(const QString& subtitle);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// The chevron at the end of a row that leads somewhere; it points the way of the layout.
QLabel* makeChevron(QWidget* parent);

}  // namespace qm
