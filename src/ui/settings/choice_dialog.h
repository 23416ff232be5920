#pragma once

#include <QDialog>
#include <QStringList>

#include <optional>

class QRadioButton;

namespace qm {

// A titled list of radio rows of which one is marked; choosing a row closes the dialog with it.
// Its content takes at most 60 % of the screen's height and scrolls beyond.
class ChoiceDialog : public QDialog {
    Q_OBJECT
public:
    ChoiceDialog(const QString& title, const QStringList& labels, const QStringList& spokenNames, int current,
                 QWidget* parent = nullptr);

    std::optional<int> chosen() const { return chosen_; }
    QList<QRadioButton*> rows() const { return rows_; }

    // Shows the dialog and waits for a row; none when it was dismissed.
    static std::optional<int> choose(QWidget* context, const QString& title, const QStringList& labels,
                                     const QStringList& spokenNames, int current);

private:
    QList<QRadioButton*> rows_;
    std::optional<int> chosen_;
};

}  // namespace qm
