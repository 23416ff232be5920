#pragma once

#include <QLineEdit>
#include <QPointer>

class QLabel;
class QPushButton;
class QToolButton;

namespace qm {

class LoadingOverlay;
class ResponsiveListView;

// The window's busy veil while a page's request runs; it goes with the page at the latest, so a
// page closed meanwhile leaves no veil behind.
class BusyVeil {
public:
    BusyVeil() = default;
    BusyVeil(const BusyVeil&) = delete;
    BusyVeil& operator=(const BusyVeil&) = delete;
    ~BusyVeil() { dismiss(); }

    void show(QWidget* anchor, const QString& text);
    void dismiss();

private:
    QPointer<LoadingOverlay> overlay_;
};

// A line field with a button inside its trailing end (the code button, the eye of a password);
// the text keeps clear of the button in either direction.
class TrailingButtonField : public QLineEdit {
    Q_OBJECT
public:
    explicit TrailingButtonField(QWidget* parent = nullptr);

    QToolButton* button() const { return button_; }
    // Lays the button out again after its text or icon changed.
    void placeButton();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QToolButton* button_;
};

// Gives `field` its hint and, above it, a label that names it for screen readers.
QWidget* labeledField(const QString& label, const QString& hint, QLineEdit* field, QWidget* parent);
// Two bold lines that greet the user.
QWidget* makeGreeting(QWidget* parent);
// A filled button as wide as the form.
QPushButton* makeWideButton(const QString& text, QWidget* parent);
// The scrolling column of an account page, centred and at most 480 px wide; it fills `page`.
ResponsiveListView* makeFormColumn(QWidget* page, const QString& name);
// Shows typed digits only on a virtual keyboard.
void useNumberKeyboard(QLineEdit* field);

}  // namespace qm
