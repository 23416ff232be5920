/*
 * Makes a desktop device id or reuses the stored one, handing out a new id only once it has been
 * written.
 */
#include "core/foundation/device_id.h"

#include "core/foundation/digest.h"

#include <QUuid>

namespace qm {

QString makeDesktopDeviceId() {
    return QStringLiteral("sp_") + Md5Utils::generateMd5(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

Result<QString> getDeviceId(const std::optional<QString>& stored, const std::function<Status(const QString&)>& store) {
    // Any stored text is returned unchanged, even an empty one or one without "sp_".
    if (stored) return *stored;
    const QString id = makeDesktopDeviceId();
    if (const Status written = store(id); !written) {
        return Error{QStringLiteral("The device id could not be stored: %1").arg(written.error().message)};
    }
    return id;
}

}  // namespace qm
