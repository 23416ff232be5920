#pragma once

#include "core/net/client_request.h"

#include <QString>

#include <map>
#include <optional>

namespace qm {

// Which authentication scheme each drive's server settled on, by drive uuid. The first scheme
// learned for a drive stays for the life of the process. Application thread only.
class AuthSchemeMemory {
public:
    std::optional<HttpAuth::Scheme> schemeOf(const QString& driveId) const;
    void remember(const QString& driveId, HttpAuth::Scheme scheme);  // kept when one is known
    bool isBasicAuth(const QString& driveId) const;

private:
    std::map<QString, HttpAuth::Scheme> schemes_;
};

}  // namespace qm
