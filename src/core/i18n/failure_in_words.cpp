/*
 * Rewrites failures in the user's language. The overload for an Error decides by kind and status,
 * and falls back to the overload for plain text. That one looks for libcurl's wording first and
 * for a named HTTP status second. Statuses from either route are worded by statusInWords.
 */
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
    // A status without its own text, such as 418, is handed on as a number to the general one.
    default: return words.other(status);
    }
}

namespace {

// How libcurl words a connection that broke off or never stood, for texts that come without their
// error; the rest of its text, from there on, is for logs.
struct ConnectionWording {
    QLatin1StringView start;
    bool cut;  // broke off, else never reached
};
// The first entry found anywhere in the text wins, even if another entry occurs earlier in the
// text. The search is case-sensitive.
constexpr ConnectionWording kConnectionWordings[] = {
    {QLatin1StringView("Recv failure: "), true},
    {QLatin1StringView("Send failure: "), true},
    {QLatin1StringView("Empty reply from server"), true},
    {QLatin1StringView("transfer closed with "), true},
    {QLatin1StringView("Failed to connect to "), false},
    {QLatin1StringView("Couldn't connect to server"), false},
};

}  // namespace

QString failureInWords(const QString& text) {
    for (const ConnectionWording& wording : kConnectionWordings) {
        const qsizetype at = text.indexOf(wording.start);
        if (at < 0) continue;
        const auto& words = t().serverAnswers;
        // Keeps what stands before the wording and drops the rest: "Upload: Recv failure: reset"
        // becomes "Upload: " and the text for a cut connection.
        return text.left(at) + (wording.cut ? words.connectionCut() : words.serverUnreachable());
    }
    const std::optional<BadStatusMention> mention = findBadStatus(text);
    if (!mention) return text;
    // Here the tail is kept too, unlike above; only the mention itself is replaced.
    return text.left(mention->at) + statusInWords(mention->status) + text.mid(mention->at + mention->length);
}

QString failureInWords(const Error& error) {
    const auto& words = t().serverAnswers;
    switch (error.kind) {
    case ErrorKind::httpStatus:
        // Without a positive status there is nothing to word, so the message is used instead.
        if (error.httpStatus > 0) return statusInWords(error.httpStatus);
        break;
    case ErrorKind::unreachable: return words.serverUnreachable();
    case ErrorKind::connectionCut: return words.connectionCut();
    case ErrorKind::certificate: return words.certificateRefused();
    case ErrorKind::timeout: return words.timedOut();
    default: break;
    }
    return failureInWords(error.message);
}

}  // namespace qm
