#pragma once

#include "ui/filemanager/file_manager_tab.h"

#include <functional>

namespace qm {

class AppContainer;
class ShellNavigator;

// The file manager's notifier and menu services from the container; its pages go onto the
// navigator `navigator` gives (none before the shell exists).
FileManagerTabServices fileManagerTabServices(AppContainer& container, std::function<ShellNavigator*()> navigator);

}  // namespace qm
