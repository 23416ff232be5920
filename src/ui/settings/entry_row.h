#pragma once

#include "ui/views/icons.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

class QLabel;

namespace qm {

// A row of the account, device and about cards: a small tinted icon tile, the title above the
// subtitle and, when it leads somewhere, a chevron. Only a row with a tap handler takes focus
// and reacts to taps; the others show plain text.
class EntryRow : public QAbstractButton {
    Q_OBJECT
public:
    EntryRow(IconKind icon, const QColor& color, const QString& title, const QString& subtitle,
             std::function<void()> onTap, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    bool clickable() const { return clickable_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QLabel* subtitle_;
    bool clickable_;
};

// A rounded card with a header row (a tinted icon tile and a title) above its rows.
QWidget* makeHeaderedCard(IconKind icon, const QString& title, QWidget* parent);

}  // namespace qm
