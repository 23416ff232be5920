#pragma once

#include "core/foundation/result.h"

#include <QString>

namespace qm {

// What an HTTP status means to the user, in the current language.
QString statusInWords(int status);

// `text` with a status the HTTP client named ("the server answered with status 412 Precondition
// Failed") put in the user's words; what stands around it stays. A connection libcurl says broke
// off or could not be made reads as that, without its details. Any other text comes back as it is.
// For texts that reach the user without their error (a toast's text); with the error at hand, use
// the overload below.
QString failureInWords(const QString& text);

// Why `error` happened, in the user's words, decided by its kind and status rather than by how its
// message is worded: a refused request reads as what its status means, a connection never made,
// broken off, refused for its certificate or timed out as that, however the server or the client
// worded it. Any other kind reads as its message does through the overload above.
QString failureInWords(const Error& error);

}  // namespace qm
