#pragma once

#include <QString>
#include <QUuid>

namespace qm {

// A fresh random id (a version-4 UUID without braces) for sessions, upload tokens, files and messages.
inline QString newRandomId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace qm
