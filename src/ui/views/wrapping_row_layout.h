#pragma once

#include <QLayout>

#include <vector>

namespace qm {

// Lays its widgets side by side from the leading edge (mirrored right-to-left) and starts a new
// line when the next one does not fit, so a narrow window shows every widget whole without
// scrolling sideways.
class WrappingRowLayout : public QLayout {
public:
    WrappingRowLayout(QWidget* parent, int spacing);
    ~WrappingRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only measures when `place` is false); the height used.
    int arrange(const QRect& rect, bool place) const;

    std::vector<QLayoutItem*> items_;
    int gap_;
};

}  // namespace qm
