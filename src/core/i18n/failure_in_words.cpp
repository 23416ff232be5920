#include "core/i18n/failure_in_words.h"

#include "core/i18n/translations.h"
#include "core/net/bad_status_text.h"

namespace qm {

QString statusInWords(int status) {
    const auto& words = t().serverAnswers;
    switch (status) {
    case 400: return words.badRequest();
    case 401: return words.unauthorized();
    case 403: return words.forbidden();
    case 404:
    case 410: return words.notFound();
    case 405: return words.methodNotAllowed();
    case 409: return words.conflict();
    case 412: return words.preconditionFailed();
    case 413: return words.tooLarge();
    case 423: return words.locked();
    case 429: return words.tooManyRequests();
    case 500: return words.serverError();
    case 502:
    case 503:
    case 504: return words.unavailable();
    case 507: return words.insufficientStorage();
    default: return words.other(status);
    }
}

QString failureInWords(const QString& text) {
    const std::optional<BadStatusMention> mention = findBadStatus(text);
    if (!mention) return text;
    return text.left(mention->at) + statusInWords(mention->status) + text.mid(mention->at + mention->length);
}

}  // namespace qm
