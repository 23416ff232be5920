#pragma once

#include <QDialog>

#include <initializer_list>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qm {

// The desktop form of a one-button notice: a title, a body and one text button that closes it.
class NoticeDialog : public QDialog {
    Q_OBJECT
public:
    NoticeDialog(const QString& title, const QString& text, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* textLabel() const { return text_; }
    QPushButton* closeButton() const { return close_; }

protected:
    // Where subclasses add lines below the text.
    QVBoxLayout* body() const { return body_; }

private:
    QLabel* title_;
    QLabel* text_;
    QVBoxLayout* body_;
    QPushButton* close_;
};

// The column of a dialog: its margins and spacing, with `title` on top, wrapped, in a bold face
// of `titleSize` pixels.
QVBoxLayout* makeDialogColumn(QDialog* dialog, QLabel* title, int titleSize);
// A text button in the primary colour, as the dialogs use.
QPushButton* makeTextButton(const QString& text, QWidget* parent);
// A filled button in the primary colour, as the sheets use.
QPushButton* makeFilledButton(const QString& text, QWidget* parent);
// The buttons at the end of a dialog's last row, each named by its text and reached by Tab.
QHBoxLayout* makeButtonRow(std::initializer_list<QPushButton*> buttons);

}  // namespace qm
