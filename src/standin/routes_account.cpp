/*
 * Serves the account routes: SMS codes, sign-up and sign-in, password reset, profile, logout and
 * deletion. Two kinds of budget guard them. Requests that ask for or use an SMS code are counted
 * as they arrive, while password sign-ins are counted only after they fail. A code has to be
 * stored by send-sms-code before sms-login or reset-password can take it, and it is taken under
 * the scene it was stored with.
 */
#include "standin/backend_service.h"

#include "core/account/account.h"
#include "core/foundation/logger.h"

#include <QRegularExpression>

#include <algorithm>

namespace qm::standin {
namespace {

const Logger routesAccountLog(QStringLiteral("backend"));

constexpr qint64 kSmsCodeLifetimeMs = 5 * 60 * 1000;
// The scene keeps codes for different purposes apart: sms-login takes codes of the registration
// scene, reset-password those of the reset scene.
constexpr int kRegistrationScene = 1;
constexpr int kPasswordResetScene = 4;

bool isMobileNumber(const QString& mobile) {
    // Static, so the pattern is built once and shared by later calls.
    static const QRegularExpression digits(QStringLiteral("^\\+?[0-9]{5,20}$"));
    return digits.match(mobile).hasMatch();
}

// QString counts UTF-16 units, so a character outside the basic plane, such as an emoji, counts as
// two.
bool isAcceptablePassword(const QString& password) { return password.size() >= 6 && password.size() <= 64; }

// Reads random hex digits as a number, keeps the remainder below 1000000 and pads it with zeros on
// the left: 4217 becomes "004217". Without the padding some codes would be shorter than six
// digits.
QString sixDigitCode() { return QString::number(randomHex(4).toULongLong(nullptr, 16) % 1000000).rightJustified(6, QLatin1Char('0')); }

QString minutesText(qint64 ms) {
    // Rounds up, so that a caller who waits the stated time is not refused for coming seconds
    // early: 60000 ms gives 1 minute, 60001 ms gives 2. The lower bound of 1 keeps a wait of 0
    // from reading "0 minutes".
    const qint64 minutes = std::max<qint64>(1, (ms + 59999) / 60000);
    return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
}

// The refusal of a request whose budget is used up for now, saying when to try again.
HttpResponse tooManyRequests(const QString& why, qint64 waitMs) {
    return envelope(Code::tooManyRequests, why + QStringLiteral("; try again in ") + minutesText(waitMs));
}

}  // namespace

// Asking spends the budget: an admitted request is counted at once, so a handler calls this once
// per request. The handlers call it before they read the body, so malformed requests count too. No
// value means the request may go on.
std::optional<HttpResponse> BackendService::refusedForAddress(const Call& call) {
    const qint64 now = clock_();
    const QString& address = call.request.peerAddress;
    if (codeRequestsByAddress_.admit(address, now)) return std::nullopt;
    routesAccountLog.info(QStringLiteral("SMS code requests from %1 refused for now").arg(address));
    // Uses the same `now` as the refusal, so the stated wait fits the moment at which the request
    // was refused.
    return tooManyRequests(QStringLiteral("too many verification requests from this address"),
                           codeRequestsByAddress_.waitFor(address, now));
}

// Counts per phone number, whatever address the requests come from. send-sms-code calls it only
// after the number's form is checked, so arbitrary text does not become a key.
std::optional<HttpResponse> BackendService::refusedForNumber(const QString& mobile) {
    const qint64 now = clock_();
    if (codesByNumber_.admit(mobile, now)) return std::nullopt;
    routesAccountLog.info(QStringLiteral("SMS codes for %1 refused for now").arg(mobile));
    return tooManyRequests(QStringLiteral("too many codes were sent to this number"), codesByNumber_.waitFor(mobile, now));
}

// Only looks at the two wrong-password budgets and counts nothing; countWrongPassword does that
// after a failure. A correct sign-in therefore costs nothing. The number is asked first, so its
// wait is the one reported when both budgets are used up.
std::optional<HttpResponse> BackendService::refusedSignIn(const Call& call, const QString& mobile) const {
    const qint64 now = clock_();
    const QString& address = call.request.peerAddress;
    // Only numbers are counted, so only a number can be named here.
    if (const qint64 wait = wrongPasswordsByNumber_.waitFor(mobile, now); wait > 0) {
        routesAccountLog.info(QStringLiteral("password sign-ins for %1 refused for now").arg(mobile));
        return tooManyRequests(QStringLiteral("too many wrong passwords were given for this number"), wait);
    }
    if (const qint64 wait = wrongPasswordsByAddress_.waitFor(address, now); wait > 0) {
        routesAccountLog.info(QStringLiteral("password sign-ins from %1 refused for now").arg(address));
        return tooManyRequests(QStringLiteral("too many wrong passwords were given from this address"), wait);
    }
    return std::nullopt;
}

void BackendService::countWrongPassword(const Call& call, const QString& mobile) {
    const qint64 now = clock_();
    // The result of admit is ignored, because the attempt has already been refused and is only
    // being recorded.
    wrongPasswordsByAddress_.admit(call.request.peerAddress, now);
    // Any other text is no account's, and would only fill the window with keys.
    if (isMobileNumber(mobile)) wrongPasswordsByNumber_.admit(mobile, now);
}

// Callers come here only with a check that was not accepted. A voided code gets its own text,
// since trying again cannot help; any other outcome is reported as wrong or expired, without
// saying which.
HttpResponse BackendService::smsCodeRefusal(BackendStore::SmsCodeCheck check) const {
    if (check == BackendStore::SmsCodeCheck::voided) {
        return envelope(Code::wrongSmsCode, QStringLiteral("the SMS code is wrong, and after %1 wrong tries it no longer works; "
                                                           "ask for a new one")
                                                .arg(settings_.smsCodeWrongTries));
    }
    return envelope(Code::wrongSmsCode, QStringLiteral("the SMS code is wrong or expired"));
}

// The handlers capture `this`, so the service has to outlive the router's use of them.
void BackendService::addAccountRoutes(HttpRouter& router) {
    addRoute(router, QStringLiteral("POST"), QStringLiteral("/app-api/member/auth/send-sms-code"), [this](const Call& call) {
        if (auto refused = refusedForAddress(call)) return *refused;
        JsonFields f(call.body, QStringLiteral("send-sms-code"));
        const QString mobile = f.requiredText("mobile");
        const int scene = f.requiredInt32("scene");
        if (f.failed()) return badRequest(f.error().message);
        if (!isMobileNumber(mobile)) return badRequest(QStringLiteral("mobile is not a phone number"));
        if (auto refused = refusedForNumber(mobile)) return *refused;
        if (scene != kRegistrationScene && scene != kPasswordResetScene) {
            return badRequest(QStringLiteral("scene %1 is not known").arg(scene));
        }
        // Only the reset scene needs an existing account. A registration code may go to a known
        // number as well, because sms-login then signs that user in.
        if (scene == kPasswordResetScene && !store_.userByMobile(mobile)) return notFound(QStringLiteral("an account with this number"));
        const QString code = sixDigitCode();
        // The store gets the moment of expiry, not a duration: a code made at clock 1000000 is
        // stored with 1300000.
        store_.putSmsCode(mobile, scene, code, clock_() + kSmsCodeLifetimeMs);
        // This stand-in has no SMS gateway: its log is where the code is delivered.
        routesAccountLog.info(QStringLiteral("SMS code for %1 (scene %2): %3").arg(mobile).arg(scene).arg(code));
        return success(true);
    });

    addRoute(router, QStringLiteral("POST"), QStringLiteral("/app-api/member/auth/sms-login"), [this](const Call& call) {
        if (auto refused = refusedForAddress(call)) return *refused;
        JsonFields f(call.body, QStringLiteral("sms-login"));
        const QString mobile = f.requiredText("mobile");
        const QString password = f.requiredText("password");
        const QString code = f.requiredText("code");
        if (f.failed()) return badRequest(f.error().message);
        const auto check = store_.takeSmsCode(mobile, kRegistrationScene, code, clock_(), settings_.smsCodeWrongTries);
        if (check != BackendStore::SmsCodeCheck::accepted) return smsCodeRefusal(check);
        // A number that already has an account is signed in by its code alone. The password in the
        // body is then neither compared nor stored; it matters only for the new account created
        // below.
        if (const std::optional<UserRow> existing = store_.userByMobile(mobile)) return signIn(existing->id);
        if (!isAcceptablePassword(password)) return badRequest(QStringLiteral("the password must have 6 to 64 characters"));
        return signIn(store_.createUser(mobile, password));
    });

    addRoute(router, QStringLiteral("POST"), QStringLiteral("/app-api/member/auth/login"), [this](const Call& call) {
        // No SMS code is involved, so this route leaves the code budgets alone and relies on the
        // wrong-password ones.
        JsonFields f(call.body, QStringLiteral("login"));
        const QString mobile = f.requiredText("mobile");
        const QString password = f.requiredText("password");
        if (f.failed()) return badRequest(f.error().message);
        // Asked before the password is checked: once the budget is used up, even the right one waits.
        if (auto refused = refusedSignIn(call, mobile)) return *refused;
        const std::optional<UserRow> user = store_.userByMobile(mobile);
        // An unknown number and a wrong password are counted alike and get the same reply, so the
        // reply does not tell which of them was wrong. The order of the test matters: user->id may
        // be read only when there is a user.
        if (!user || !store_.passwordMatches(user->id, password)) {
            countWrongPassword(call, mobile);
            return envelope(Code::wrongCredentials, QStringLiteral("the mobile number or the password is wrong"));
        }
        return signIn(user->id);
    });

    addRoute(router, QStringLiteral("PUT"), QStringLiteral("/app-api/member/user/reset-password"), [this](const Call& call) {
        if (auto refused = refusedForAddress(call)) return *refused;
        JsonFields f(call.body, QStringLiteral("reset-password"));
        const QString mobile = f.requiredText("mobile");
        const QString password = f.requiredText("password");
        const QString code = f.requiredText("code");
        if (f.failed()) return badRequest(f.error().message);
        // Checked before the code is taken, so a password of the wrong length does not use up the
        // code or one of its tries.
        if (!isAcceptablePassword(password)) return badRequest(QStringLiteral("the password must have 6 to 64 characters"));
        const std::optional<UserRow> user = store_.userByMobile(mobile);
        // A number without an account is answered like a wrong code, and the steps below can rely
        // on having a user.
        if (!user) return smsCodeRefusal(BackendStore::SmsCodeCheck::wrong);
        const auto check = store_.takeSmsCode(mobile, kPasswordResetScene, code, clock_(), settings_.smsCodeWrongTries);
        if (check != BackendStore::SmsCodeCheck::accepted) return smsCodeRefusal(check);
        // The password changes before the sessions are removed, so a device that is signed out can
        // no longer come back with the old one.
        store_.setPassword(user->id, password);
        // Whoever knew the old password is signed out: every other device must sign in again.
        store_.removeSessionsOf(user->id, call.accessToken);
        return success(true);
    });

    addRoute(router, QStringLiteral("GET"), QStringLiteral("/app-api/member/user/get"), [this](const Call& call) {
        const std::optional<UserRow> user = store_.user(call.userId);
        if (!user) return notFound(QStringLiteral("the account"));
        return success(Account{user->nickname, user->avatar, user->mobile, user->point}.toJson());
    });

    addRoute(router, QStringLiteral("PUT"), QStringLiteral("/app-api/member/user/update"), [this](const Call& call) {
        JsonFields f(call.body, QStringLiteral("user/update"));
        // Both fields stay optional on their way to the store, so a field that was not sent can be
        // told from a new text. The length limit applies only to a nickname that was sent.
        const std::optional<QString> nickname = f.optionalText("nickname");
        const std::optional<QString> avatar = f.optionalText("avatar");
        if (f.failed()) return badRequest(f.error().message);
        if (nickname && nickname->size() > 64) return badRequest(QStringLiteral("the nickname is longer than 64 characters"));
        store_.updateProfile(call.userId, nickname, avatar);
        return success(true);
    });

    addRoute(router, QStringLiteral("POST"), QStringLiteral("/app-api/member/auth/logout"), [this](const Call& call) {
        // Ends the session of this call's own token, whereas reset-password keeps that token and
        // ends the user's others.
        store_.removeSession(call.accessToken);
        return success(true);
    });

    addRoute(router, QStringLiteral("DELETE"), QStringLiteral("/app-api/member/auth/delete/user"), [this](const Call& call) {
        // The account comes from the call and not from the body or the query, so a caller cannot
        // name someone else's.
        store_.deleteUser(call.userId);
        return success(true);
    });
}

}  // namespace qm::standin
