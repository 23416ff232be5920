#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace qm {

// A red badge with a short white text, kept at the top corner of its parent on the trailing side.
class DotWidget : public QWidget {
    Q_OBJECT
public:
    DotWidget(const QString& text, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QString text_;
};

// A rounded determinate bar, 10 px high, in the primary colour.
class CustomProgressBar : public QWidget {
    Q_OBJECT
public:
    CustomProgressBar(qreal progress, qreal cornerRadius, QWidget* parent = nullptr);

    void setProgress(qreal progress);
    qreal progress() const { return progress_; }
    QSize sizeHint() const override { return {200, 10}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal progress_;
    qreal radius_;
};

// The sheet form of a notice: a title and a description, centred, above the content, on the
// screen background with 20 px of inner space, rounded top corners and at most 550 px wide. While it
// is shown a dimmed barrier covers the window under it, whose controls it answers for.
class CustomBottomSheet : public QDialog {
    Q_OBJECT
public:
    CustomBottomSheet(const QString& title, const QString& description, QWidget* content, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* title_;
    QLabel* description_;
    QPointer<QWidget> barrier_;
};

// A header of fixed height that stays above the list it belongs to.
class SliverPinnedHeader : public QWidget {
    Q_OBJECT
public:
    SliverPinnedHeader(int height, QWidget* child, QWidget* parent = nullptr);
};

}  // namespace qm
