#pragma once

#include <QString>

namespace qm {

// What an HTTP status means to the user, in the current language.
QString statusInWords(int status);

// `text` with a status the HTTP client named ("the server answered with status 412 Precondition
// Failed") put in the user's words; what stands around it stays. A connection libcurl says broke
// off or could not be made reads as that, without its details. Any other text comes back as it is.
QString failureInWords(const QString& text);

}  // namespace qm
