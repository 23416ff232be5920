#pragma once

#include <QMargins>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace qm {

// The width classes of the window: narrow below 700, wide from 700, extra wide from 800.
struct SizingInformation {
    bool isNarrow = false;
    bool isWide = false;
    bool isExtraWide = false;

    bool operator==(const SizingInformation&) const = default;
};

inline constexpr int kWideWidth = 700;
inline constexpr int kExtraWideWidth = 800;

SizingInformation sizingForWidth(int windowWidth);

// Shows what `builder` makes for the width classes of the window (not of the parent), made
// again whenever the window's size moves it into other classes.
class ResponsiveBuilder : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(const SizingInformation&)>;

    explicit ResponsiveBuilder(Builder builder, QWidget* parent = nullptr);

    const SizingInformation& sizing() const { return sizing_; }
    QWidget* content() const { return content_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild(bool force);

    Builder builder_;
    SizingInformation sizing_;
    QWidget* content_ = nullptr;
    QWidget* watchedWindow_ = nullptr;
};

// Page content centred and no wider than `maxWidth`, scrolling vertically; its padding is
// `desktopInsets` on extra-wide windows and `insets` otherwise.
class ResponsiveListView : public QWidget {
    Q_OBJECT
public:
    ResponsiveListView(int maxWidth, QMargins insets, QMargins desktopInsets, QWidget* parent = nullptr);

    // Children are laid out in a column stretched to the available width.
    void addWidget(QWidget* child);
    QMargins currentInsets() const;
    // What a screen reader calls the scrolling list. Only a named list is a stop of the keyboard,
    // where the arrows scroll it; unnamed, Tab goes straight to the controls in it.
    void setListName(const QString& name);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyInsets();

    const int maxWidth_;
    const QMargins insets_;
    const QMargins desktopInsets_;
    QWidget* column_;
    QVBoxLayout* columnLayout_;
    QScrollArea* scroll_;
};

}  // namespace qm
