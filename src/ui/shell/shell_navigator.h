#pragma once

#include <QStackedWidget>

namespace qm {

// A page that decides itself what its back button does: it may answer a waiting peer first, ask,
// or stay. Pages without it are simply popped.
class BackHandler {
public:
    virtual ~BackHandler() = default;
    virtual void handleBack() = 0;
};

// The stack of screens above the home shell: the root stays at the bottom, pushed pages come
// with a bar that leads back.
class ShellNavigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit ShellNavigator(QWidget* root, QWidget* parent = nullptr);

    // Shows `page` above the others, with `title` in its back bar. The navigator owns it.
    void push(QWidget* page, const QString& title);
    bool canPop() const { return count() > 1; }
    // Closes the top page, only when there is one to go back to.
    void pop();
    // The back button of the top page: its own handling when it is a BackHandler, else pop.
    void back();
    void popToRoot();
};

}  // namespace qm
