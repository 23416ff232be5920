#pragma once

#include <QStackedWidget>

namespace qm {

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
    void popToRoot();
};

}  // namespace qm
