#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// Every address of the /24 subnet of `localIp` (its first three parts with 0 to 255), in
// ascending order, without `localIp` itself. Empty for a text that is not an IPv4 address.
QStringList subnetTargets(const QString& localIp);

}  // namespace qm
