/*
 * Keeps what start-up handed over and answers reads of it. A missing value becomes either an
 * error, logged through notInitialized at each read, or a plain default such as an empty list.
 */
#include "app/start_values.h"

#include "core/db/app_database.h"
#include "core/foundation/log_line.h"
#include "core/foundation/logger.h"

namespace qm {

const Logger& containerLog() {
    static const Logger logger(stateContainerLoggerName());
    return logger;
}

// "tvProvider" gives "tvProvider not initialized"; an empty name gives just "not initialized".
Error notInitialized(const QString& provider) {
    const QString message = provider.isEmpty() ? QStringLiteral("not initialized")
                                               : provider + QStringLiteral(" not initialized");
    containerLog().warning(message);
    return Error{message};
}

// `sleep_` reads the member because the parameter has already been moved from. This relies on
// `overrides_` being declared before `sleep_`.
StartValues::StartValues(StartupOverrides overrides)
    : overrides_(std::move(overrides)), sleep_(overrides_.sleep.value_or(false)) {}

AppDatabase& StartValues::database() { return overrides_.database ? *overrides_.database : DatabaseHolder::get(); }

Result<PersistenceService*> StartValues::persistence() const {
    if (!overrides_.persistence) return notInitialized(QStringLiteral("persistenceProvider"));
    return overrides_.persistence.get();
}

Result<DeviceInfoResult> StartValues::deviceRawInfo() const {
    if (!overrides_.deviceRawInfo) return notInitialized(QStringLiteral("deviceRawInfoProvider"));
    return *overrides_.deviceRawInfo;
}

QString StartValues::ownDid() const {
    // Goes through deviceRawInfo, so a missing value is still logged although the caller only sees
    // an empty id.
    const Result<DeviceInfoResult> info = deviceRawInfo();
    return info ? info.value().deviceId : QString();
}

QStringList StartValues::appArguments() const { return overrides_.appArguments.value_or(QStringList()); }

Result<bool> StartValues::tv() const {
    if (!overrides_.tv) return notInitialized(QStringLiteral("tvProvider"));
    return *overrides_.tv;
}

Result<std::shared_ptr<const DynamicColors>> StartValues::dynamicColors() const {
    // Tests whether a value was given, not whether it is null: a null pointer that was given is a
    // valid answer.
    if (!overrides_.dynamicColors) return notInitialized(QString());
    return *overrides_.dynamicColors;
}

}  // namespace qm
