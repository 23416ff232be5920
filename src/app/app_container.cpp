/*
 * Builds the layers by handing each one references to those it depends on. The log line comes
 * last, because the member initializers finish before the constructor body runs.
 */
#include "app/app_container.h"

#include "core/foundation/logger.h"

namespace qm {

AppContainer::AppContainer(StartupOverrides overrides, QObject* parent)
    : QObject(parent),
      start_(std::move(overrides)),
      settingsLayer_(start_),
      network_(start_),
      account_(start_, network_),
      lan_(start_, settingsLayer_, network_, account_),
      cloud_(start_, settingsLayer_, network_, account_, lan_),
      drive_(start_, settingsLayer_, account_),
      clipboard_(start_, settingsLayer_, lan_),
      fileManager_(start_, drive_) {
    containerLog().fine(QStringLiteral("container created"));
}

AppContainer::~AppContainer() = default;

}  // namespace qm
