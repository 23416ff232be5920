#pragma once

#include "ui/views/icons.h"
#include "ui/views/text_row_button.h"

#include <QColor>

#include <functional>

class QLabel;

namespace qm {

// A row of the account, device and about cards: a small tinted icon tile, the title above the
// subtitle and, when it leads somewhere, a chevron. Only a row with a tap handler takes focus
// and reacts to taps; the others show plain text.
class EntryRow : public TextRowButton {
    Q_OBJECT
public:
    EntryRow(IconKind icon, const QColor& color, const QString& title, const QString& subtitle,
             std::function<void()> onTap, QWidget* parent = nullptr);

    bool clickable() const { return clickable_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool clickable_;
};

// A rounded card with a header row (a tinted icon tile and a title) above its rows.
QWidget* makeHeaderedCard(IconKind icon, const QString& title, QWidget* parent);

}  // namespace qm
