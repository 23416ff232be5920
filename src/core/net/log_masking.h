#pragma once

#include <QString>

namespace qm {

// `text` with the value of every "sessionId=" and "token=" query parameter replaced by "***":
// session ids and upload tokens authorise transfers and never go into a log.
QString maskSecrets(const QString& text);

}  // namespace qm
