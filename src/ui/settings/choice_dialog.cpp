/*
 * Builds a modal list of radio buttons and returns the index of the clicked row. The constructor
 * lays out the rows and marks the current one; a click stores its index and accepts the dialog.
 * choose() reads that index once exec() has returned, and dismissal leaves it empty.
 */
#include "ui/settings/choice_dialog.h"

#include "ui/views/text_style.h"

#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {

ChoiceDialog::ChoiceDialog(const QString& title, const QStringList& labels, const QStringList& spokenNames,
                           int current, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setAccessibleName(title);
    auto* outer = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    setTextStyle(heading, 18, QFont::DemiBold);
    outer->addWidget(heading);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* row = new QRadioButton(labels[i], list);
        row->setAccessibleName(spokenNames.value(i, labels[i]));
        row->setChecked(i == current);
        // The clicked signal also fires for the row already marked, so picking the current value
        // again closes the dialog too, while setChecked() above does not trigger it.
        connect(row, &QRadioButton::clicked, this, [this, i] {
            chosen_ = i;
            accept();
        });
        column->addWidget(row);
        rows_.append(row);
    }
    scroll->setWidget(list);
    // Without a parent there is no cap; an available height of 1080 gives 648.
    if (const QScreen* screen = parent ? parent->screen() : nullptr) {
        scroll->setMaximumHeight(screen->availableGeometry().height() * 6 / 10);
    }
    outer->addWidget(scroll);
    // An index outside the list, such as -1, marks no row and focuses the first.
    if (!rows_.isEmpty()) rows_.value(current, rows_.first())->setFocus();
}

std::optional<int> ChoiceDialog::choose(QWidget* context, const QString& title, const QStringList& labels,
                                        const QStringList& spokenNames, int current) {
    ChoiceDialog dialog(title, labels, spokenNames, current, context);
    dialog.exec();
    return dialog.chosen();
}

}  // namespace qm
