#include "app/drive_list_on_return.h"

namespace qm {

DriveListOnReturn::DriveListOnReturn(std::function<bool()> signedIn, std::function<void()> fetchPanList,
                                     std::chrono::milliseconds gap, QObject* parent)
    : QObject(parent), signedIn_(std::move(signedIn)), fetchPanList_(std::move(fetchPanList)), gap_(gap) {}

void DriveListOnReturn::applicationStateChanged(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive || !signedIn_ || !signedIn_()) return;
    // Fetching checks every drive again: coming and going between windows must not repeat it.
    if (sinceFetch_.isValid() && sinceFetch_.elapsed() < gap_.count()) return;
    sinceFetch_.start();
    if (fetchPanList_) fetchPanList_();
}

}  // namespace qm
