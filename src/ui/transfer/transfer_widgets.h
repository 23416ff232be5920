#pragma once

#include "ui/views/icons.h"
#include "ui/views/material_colors.h"

#include <QColor>
#include <QLabel>

class QDialog;
class QPushButton;
class QVBoxLayout;

namespace qm {

// The width the receive screens' content is capped at.
inline constexpr int kReceiveContentWidth = 550;
// The error colour of the decline button.
inline const QColor kErrorRed{0xBA, 0x1A, 0x1A};

// Text and icons drawn on `background`: white on dark grounds, near-black on light ones (the
// primary colour is light in the dark scheme).
QColor contentColorOn(const QColor& background);

// How a button of the receive screens is coloured: filled in the primary or the error colours,
// on the plain surface, or as a borderless text button.
enum class ButtonTone { primary, error, plain, text };

// A rounded button with a leading icon in the tone's colours.
QPushButton* makeTransferButton(const QString& text, IconKind icon, ButtonTone tone, QWidget* parent);

// Lays out a dialog of the receive screens: its title on top; the column the content goes in.
QVBoxLayout* startDialog(QDialog* dialog, const QString& title);
// A warning line in the error colour, hidden until it has something to say.
QLabel* makeErrorLine(const QString& objectName, QWidget* parent);
// The dialog's closing row: Cancel, which rejects it, and Confirm, whose tap the caller handles.
struct DialogButtons {
    QPushButton* cancel;
    QPushButton* confirm;
};
DialogButtons addDialogButtons(QDialog* dialog, QVBoxLayout* column);

// A small muted label or button on a rounded ground, as device badges are drawn.
void styleBadge(QWidget* badge);

// One centred line that shrinks its type below `pixelSize` when the text would not fit the width.
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    FittedLabel(const QString& text, int pixelSize, QWidget* parent = nullptr);
    int shownPixelSize() const { return shownSize_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
    int pixelSize_;
    int shownSize_;
};

}  // namespace qm
