#pragma once

#include <QDateTime>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qm {

// A vertical list that starts a refresh when pulled down past its top, by the wheel or by
// dragging its background. An indicator above the list tells the phase: pulling, armed, ready,
// running (with the host's status text) and finished, with the time of the last refresh.
class PullToRefreshList : public QWidget {
    Q_OBJECT
public:
    enum class Phase { idle, pulling, armed, ready, running, finished };

    static constexpr int kArmDistance = 70;
    static constexpr int kIndicatorHeight = 56;

    explicit PullToRefreshList(QWidget* parent = nullptr);

    // The list's column, in which the host puts its sections.
    QVBoxLayout* column() const { return column_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // What a screen reader calls the list. Only a named list is a stop of the keyboard, where the
    // arrows scroll it; unnamed, Tab goes straight to the controls in it.
    void setListName(const QString& name);

    // The text shown while a refresh runs.
    void setStatusText(const QString& text);
    // Shows the indicator running and asks the host to refresh (`refreshRequested`).
    void refresh();
    // The host's refresh has ended.
    void finishRefresh();
    // Moves the pull by `distance` pixels (negative pushes back); used by the wheel and the drag.
    void pullBy(int distance);
    // Ends a pull: an armed pull refreshes, any other goes back.
    void releasePull();

    Phase phase() const { return phase_; }
    QString indicatorText() const;
    QString lastRefreshText() const;
    void retranslate();

signals:
    void refreshRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPhase(Phase phase);
    void showIndicator(int height);
    bool atTop() const;

    QWidget* indicator_;
    QLabel* phaseLabel_;
    QLabel* recentLabel_;
    QScrollArea* scroll_;
    QVBoxLayout* column_;
    Phase phase_ = Phase::idle;
    QString statusText_;
    int pull_ = 0;
    std::optional<QPoint> dragOrigin_;
    std::optional<QDateTime> lastRefresh_;
    QTimer wheelRelease_;
    QTimer collapse_;
};

}  // namespace qm
