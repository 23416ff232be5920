#pragma once

#include "ui/views/icons.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace qm {

// Stands for a page that no maker gives: its icon and title, centred.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(IconKind icon, std::function<QString()> title, QWidget* parent = nullptr);

    void retranslate();

private:
    std::function<QString()> title_;
    QLabel* titleLabel_;
};

}  // namespace qm
