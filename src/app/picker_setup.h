#pragma once

#include "ui/picker/kvo_file_picker.h"

#include <functional>

namespace qm {

class AppContainer;
class ShellNavigator;

// The pickers' dialogs of the running program: the toolkit's file and folder dialogs, and the app
// picker pushed on the navigator of the moment over the container's app lists (nothing while
// there is no navigator). A pick joins the pending-send list and closes the picker.
PickerDialogs pickerDialogs(AppContainer& container, std::function<ShellNavigator*()> navigator);

}  // namespace qm
