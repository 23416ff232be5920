/*
 * Runs a pull-to-refresh gesture as a small state machine above a scroll area. The event filter
 * turns wheel steps and background drags into calls of pullBy(), which moves between idle, pulling
 * and armed; releasePull() then either falls back or goes on to refresh(). From running, only
 * finishRefresh(), called by the host, leads on to finished, and a timer closes the indicator
 * after that. Phase changes go through setPhase(), which sets the indicator's height and texts
 * together. pullBy() and refresh() do nothing while a refresh runs, so one refresh ends before the
 * next begins.
 */
#include "ui/connections/pull_to_refresh_list.h"

#include "core/i18n/translations.h"
#include "ui/views/activatable.h"
#include "ui/views/text_style.h"
#include "ui/views/theme_colors.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace qm {
namespace {

// A full pull of 100 lies 30 pixels beyond kArmDistance (70), so it must be pushed back by 31
// before it disarms.
constexpr int kMaxPull = 100;
constexpr int kWheelReleaseMs = 250;
constexpr int kFinishedShownMs = 1200;

}  // namespace

PullToRefreshList::PullToRefreshList(QWidget* parent)
    : QWidget(parent),
      indicator_(new QWidget(this)),
      phaseLabel_(new QLabel(indicator_)),
      recentLabel_(new QLabel(indicator_)),
      scroll_(new QScrollArea(this)),
      column_(nullptr) {
    const ThemeColors colors = themeColors(this);
    auto* indicatorColumn = new QVBoxLayout(indicator_);
    indicatorColumn->setContentsMargins(8, 6, 8, 6);
    indicatorColumn->setSpacing(2);
    phaseLabel_->setObjectName(QStringLiteral("refreshPhase"));
    recentLabel_->setObjectName(QStringLiteral("refreshRecent"));
    for (QLabel* label : {phaseLabel_, recentLabel_}) {
        label->setAlignment(Qt::AlignCenter);
        indicatorColumn->addWidget(label);
    }
    setTextStyle(phaseLabel_, 13, QFont::Medium, colors.onBackground);
    setTextStyle(recentLabel_, 11, QFont::Normal, colors.muted);
    // The indicator stays in the layout at height 0; showing it means only giving it a height, and
    // the list below moves down by as much.
    indicator_->setFixedHeight(0);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("refreshContent"));
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    scroll_->setWidget(content);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setObjectName(QStringLiteral("refreshScroll"));
    scroll_->setFocusPolicy(Qt::NoFocus);
    showFocusRingAround(scroll_);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both are watched because an event over the content reaches the content first, and one beside
    // it reaches the viewport.
    scroll_->viewport()->installEventFilter(this);
    content->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(indicator_);
    layout->addWidget(scroll_, 1);

    wheelRelease_.setSingleShot(true);
    wheelRelease_.setInterval(kWheelReleaseMs);
    // A wheel has no release event: each step that pulls restarts this timer, and 250 ms without
    // one counts as letting go.
    connect(&wheelRelease_, &QTimer::timeout, this, &PullToRefreshList::releasePull);
    collapse_.setSingleShot(true);
    collapse_.setInterval(kFinishedShownMs);
    connect(&collapse_, &QTimer::timeout, this, [this] {
        // refresh() may have started a new run before the timer fires; the check keeps that run's
        // indicator open.
        if (phase_ == Phase::finished) setPhase(Phase::idle);
    });
    retranslate();
}

void PullToRefreshList::setListName(const QString& name) {
    scroll_->setAccessibleName(name);
    scroll_->setFocusPolicy(name.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
}

void PullToRefreshList::setStatusText(const QString& text) {
    statusText_ = text;
    // In other phases the text is only stored; retranslate() shows it when the next run begins.
    if (phase_ == Phase::running) retranslate();
}

void PullToRefreshList::refresh() {
    if (phase_ == Phase::running || phase_ == Phase::ready) return;
    setPhase(Phase::ready);
    // Running is set before the signal goes out because finishRefresh() ignores other phases; a
    // slot that finishes at once would otherwise leave the indicator open.
    setPhase(Phase::running);
    emit refreshRequested();
}

void PullToRefreshList::finishRefresh() {
    // A second or late end is ignored, so it cannot change the stored time.
    if (phase_ != Phase::running) return;
    // Stored before setPhase(), whose retranslate() writes the time into the label.
    lastRefresh_ = QDateTime::currentDateTime();
    setPhase(Phase::finished);
    collapse_.start();
}

void PullToRefreshList::pullBy(int distance) {
    if (phase_ == Phase::running || phase_ == Phase::ready) return;
    collapse_.stop();
    // Three wheel steps of 30 give 30, 60 and 90, the last of them armed; a push back of 30 gives
    // 60 and disarms again.
    pull_ = std::clamp(pull_ + distance, 0, kMaxPull);
    if (pull_ == 0) {
        setPhase(Phase::idle);
        return;
    }
    setPhase(pull_ >= kArmDistance ? Phase::armed : Phase::pulling);
}

void PullToRefreshList::releasePull() {
    const bool armed = phase_ == Phase::armed;
    // Cleared whatever the phase, so the next gesture starts from 0.
    pull_ = 0;
    if (armed) {
        refresh();
    } else if (phase_ == Phase::pulling) {
        setPhase(Phase::idle);
    }
}

QString PullToRefreshList::indicatorText() const { return phaseLabel_->text(); }

// Empty until a refresh has ended, and also while a parent is hidden, because isVisible() needs
// the ancestors shown too.
QString PullToRefreshList::lastRefreshText() const { return recentLabel_->isVisible() ? recentLabel_->text() : QString(); }

void PullToRefreshList::setPhase(Phase phase) {
    phase_ = phase;
    switch (phase) {
        case Phase::idle: showIndicator(0); break;
        case Phase::pulling:
        // The height follows the pull only up to 56, so between 56 and 70 the indicator stands
        // still and the changed text alone tells that the pull is armed.
        case Phase::armed: showIndicator(std::min(pull_, kIndicatorHeight)); break;
        case Phase::ready:
        case Phase::running:
        case Phase::finished: showIndicator(kIndicatorHeight); break;
    }
    retranslate();
}

void PullToRefreshList::showIndicator(int height) { indicator_->setFixedHeight(height); }

void PullToRefreshList::retranslate() {
    const auto& general = t().general;
    switch (phase_) {
        case Phase::idle:
        case Phase::pulling: phaseLabel_->setText(general.pullToSearchDevices()); break;
        case Phase::armed: phaseLabel_->setText(general.releaseToStart()); break;
        case Phase::ready: phaseLabel_->setText(general.readyToSearch()); break;
        case Phase::running: phaseLabel_->setText(statusText_); break;
        case Phase::finished: phaseLabel_->setText(general.searchComplete()); break;
    }
    recentLabel_->setVisible(lastRefresh_.has_value());
    if (lastRefresh_) {
        QString line = general.recentTime();
        line.replace(QStringLiteral("%T"), QLocale().toString(lastRefresh_->time(), QLocale::ShortFormat));
        recentLabel_->setText(line);
    }
}

bool PullToRefreshList::atTop() const { return scroll_->verticalScrollBar()->value() == 0; }

bool PullToRefreshList::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            // Without pixel values, a common wheel notch of 120 units counts as 120 / 4 = 30
            // pixels.
            const int delta = wheel->pixelDelta().isNull() ? wheel->angleDelta().y() / 4 : wheel->pixelDelta().y();
            // An upward step at the top pulls, and a downward step first undoes a pull; other
            // steps fall through and scroll the list.
            if ((delta > 0 && atTop()) || (delta < 0 && pull_ > 0)) {
                pullBy(delta);
                wheelRelease_.start();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A press in a list that is scrolled down starts no drag. The press itself still goes
            // on to the normal handling.
            if (mouse->button() == Qt::LeftButton && atTop()) dragOrigin_ = mouse->globalPosition().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (dragOrigin_) {
                // The drag counts half, so 140 pixels of mouse travel arm the pull. pullBy() takes
                // a change, hence the subtraction of what is already pulled.
                const int distance = (mouse->globalPosition().toPoint().y() - dragOrigin_->y()) / 2;
                pullBy(distance - pull_);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            if (dragOrigin_) {
                dragOrigin_.reset();
                releasePull();
                return true;
            }
            break;
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qm
