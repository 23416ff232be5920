#pragma once

#include <QByteArray>
#include <QString>

namespace qm {

class Logger;

// The bytes of a file the program ships (a resource) or the build made; empty, with a warning in
// `log` saying why, when it cannot be read.
QByteArray readAssetFile(const QString& path, const Logger& log);

}  // namespace qm
