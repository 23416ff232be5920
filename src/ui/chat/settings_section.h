#pragma once

#include "ui/views/icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

class QLabel;

namespace qm {

// A settings row: an icon, a title over a subtitle and an optional trailing control. The whole
// row is one button, so it takes focus and reacts to Enter and Space.
class SettingTile : public QAbstractButton {
public:
    SettingTile(IconKind icon, const QColor& iconColor, const QString& title, const QString& subtitle,
                QWidget* trailing, QWidget* parent);

    QString subtitle() const;
    void setSubtitle(const QString& subtitle);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QLabel* subtitle_;
};

// The title of a group of settings rows: its icon and title in the primary colour.
QWidget* settingsSectionTitle(IconKind icon, const QString& title, QWidget* parent);

}  // namespace qm
