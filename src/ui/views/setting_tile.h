#pragma once

#include "ui/views/icons.h"

#include <QAbstractButton>
#include <QColor>

#include <optional>

class QLabel;

namespace qm {

// A settings row: an optional icon, a title over a subtitle and an optional trailing control. The
// whole row is one button, so it takes focus and reacts to Enter and Space.
class SettingTile : public QAbstractButton {
    Q_OBJECT
public:
    SettingTile(std::optional<IconKind> icon, const QColor& iconColor, const QString& title, const QString& subtitle,
                QWidget* trailing, QWidget* parent = nullptr);

    void setSubtitle(const QString& subtitle);
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void alignTexts();

    QLabel* title_;
    QLabel* subtitle_;
};

// The chevron at the end of a row that leads somewhere; it points the way of the layout.
QLabel* makeChevron(QWidget* parent);

}  // namespace qm
