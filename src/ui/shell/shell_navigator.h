#pragma once

#include "ui/views/page_title.h"

#include <QSet>
#include <QStackedWidget>

#include <functional>

namespace qm {

// A page that decides itself what its back button does: it may answer a waiting peer first, ask,
// or stay. Pages without it are simply popped.
class BackHandler {
public:
    virtual ~BackHandler() = default;
    virtual void handleBack() = 0;
};

// A page that has work to finish before it closes, however it is closed (e.g. giving the server
// back). The navigator asks it once and takes the page away only when it calls `done`.
class LeaveGuard {
public:
    virtual ~LeaveGuard() = default;
    virtual void leave(std::function<void()> done) = 0;
};

// The stack of screens above the home shell: the root stays at the bottom, pushed pages come
// with a bar that leads back.
class ShellNavigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit ShellNavigator(QWidget* root, QWidget* parent = nullptr);

    // Shows `page` above the others, with `title` and, at its right end, `action` (when given) in
    // its back bar, which is left out when `withBar` is off. The navigator owns both. The bar
    // follows a change of language.
    void push(QWidget* page, const PageTitle& title, QWidget* action = nullptr, bool withBar = true);
    bool canPop() const { return count() > 1; }
    // Closes the top page, only when there is one to go back to; a LeaveGuard page first finishes.
    void pop();
    // The back button of the top page: its own handling when it is a BackHandler, else pop.
    void back();
    void popToRoot();

private:
    // Takes the top page away, or asks its guard first; `then` runs once it is gone.
    void leaveTop(const std::function<void()>& then);

    QSet<QWidget*> leaving_;  // frames whose guard was asked
};

}  // namespace qm
