#pragma once

#include "core/foundation/notifier.h"
#include "core/lan/cross_file.h"
#include "ui/views/floating_action_button.h"

#include <functional>
#include <vector>

namespace qm {

class DotWidget;

// The round outbox button: an inbox icon with the number of pending entries in a badge while
// there are any. Pressing it opens the pending-files screen through `onPressed`.
class SelectedFilesButton : public FloatingActionButton {
    Q_OBJECT
public:
    SelectedFilesButton(const Notifier<std::vector<CrossFile>>& files, std::function<void()> onPressed,
                        QWidget* parent = nullptr);

    // The badge while the list is not empty, else none.
    DotWidget* badge() const { return badge_; }

private:
    void showCount(std::size_t count);

    DotWidget* badge_ = nullptr;
};

}  // namespace qm
