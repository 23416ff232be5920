/*
 * Builds client requests with at most a few things changed in each and checks whether
 * RequestChecker hands back the decrypted JSON or a Rejection with the right code. Forged holds
 * the ingredients of a request, and requestOf signs, encrypts and assembles them. The checker's
 * clock is fixed to the same moment the default request is signed at, so the age of a sign is
 * exact and does not depend on when the test runs.
 */
#include "core/backend/api_sign.h"
#include "core/foundation/aes_utils.h"
#include "standin/request_checker.h"

#include "core/backend/backend_test_values.h"

#include <gtest/gtest.h>

namespace qm::standin {
namespace {

// In milliseconds, as the cases show: four minutes are taken off as 4 * 60 * 1000.
constexpr qint64 kNow = 1'800'000'000'000;

// A request as the program's pipeline makes it, with the knobs a forger or a broken client turns.
struct Forged {
    QString cryptMethod = QStringLiteral("AES");
    std::string tenant = "1";
    std::string appVersion = "77";
    QString signCode = QStringLiteral("101");
    QString signConstant = QStringLiteral("abcdefghijklmn");
    // Kept apart from appVersion, which fills only the header. A case can so sign for build 76
    // while the header still says 77, and the checker has to notice that the two disagree.
    QString signBuild = QStringLiteral("77");
    qint64 signedAt = kNow;
    std::string dataEncrypted = "true";
    std::optional<QByteArray> body;  // replaces the encrypted JSON
    QString json = QStringLiteral(R"({"did":"sp_1"})");
};

// The body comes back through the reference because check takes it separately from the request.
// The sign and the body both use the deployment's request key, so a case that wants another key
// has to supply a finished body.
HttpRequest requestOf(const Forged& f, QByteArray& body) {
    const AesUtils aes = AesUtils::create(test::testDeployment().requestKey).value();
    const ApiSign sign(aes, f.signCode, f.signConstant, f.signBuild);
    HttpRequest request;
    request.method = QStringLiteral("POST");
    request.path = QStringLiteral("/app-api/kvo/device/kickoff");
    request.headers = {{"cryptmethod", f.cryptMethod.toStdString()}, {"tenant-id", f.tenant},
                       {"appversion", f.appVersion},               {"sign", sign.generateSign(f.signedAt).value().toStdString()},
                       {"dataencrypted", f.dataEncrypted}};
    // The JSON is encrypted even when a case replaces the body, since the argument of value_or is
    // evaluated either way.
    body = f.body.value_or(aes.encrypt(f.json).value().toLatin1());
    return request;
}

// The cases fall into two kinds of refusal. A wrong header, sign, age or encryption gives
// requestRejected, while a body that decrypts but holds no usable JSON gives badRequest; null is
// accepted and a list is not. A sign four minutes old passes and one six minutes away in either
// direction fails, so the cases hold whichever limit between those two is used.
TEST(RequestChecker, AcceptsWhatThePipelineSendsAndRefusesEveryForgery) {
    const struct {
        const char* what;
        std::function<void(Forged&)> change;
        bool unencryptedRoute;
        std::optional<Code> refusal;  // none: accepted
    } cases[] = {
        {"as the program sends it", [](Forged&) {}, false, std::nullopt},
        {"a null body", [](Forged& f) { f.json = QStringLiteral("null"); }, false, std::nullopt},
        {"signed four minutes ago", [](Forged& f) { f.signedAt = kNow - 4 * 60 * 1000; }, false, std::nullopt},
        {"an upload sent unencrypted", [](Forged& f) { f.dataEncrypted = "false"; f.body = "--form"; }, true, std::nullopt},
        {"another encryption label", [](Forged& f) { f.cryptMethod = QStringLiteral("DES"); }, false, Code::requestRejected},
        {"no tenant", [](Forged& f) { f.tenant = ""; }, false, Code::requestRejected},
        {"no build number", [](Forged& f) { f.appVersion = ""; }, false, Code::requestRejected},
        {"a sign of another application code", [](Forged& f) { f.signCode = QStringLiteral("102"); }, false, Code::requestRejected},
        {"a sign of another constant", [](Forged& f) { f.signConstant = QStringLiteral("abcdefghijklmX"); }, false, Code::requestRejected},
        {"a sign of another build", [](Forged& f) { f.signBuild = QStringLiteral("76"); }, false, Code::requestRejected},
        {"a sign six minutes old", [](Forged& f) { f.signedAt = kNow - 6 * 60 * 1000; }, false, Code::requestRejected},
        {"a sign from the future", [](Forged& f) { f.signedAt = kNow + 6 * 60 * 1000; }, false, Code::requestRejected},
        {"a plain body on an encrypted route", [](Forged& f) { f.dataEncrypted = "false"; f.body = R"({"did":"x"})"; }, false, Code::requestRejected},
        {"a body that is not Base64", [](Forged& f) { f.body = "{not base64}"; }, false, Code::requestRejected},
        {"a body under another key", [](Forged& f) { f.body = AesUtils::create(QStringLiteral("ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ")).value().encrypt(f.json).value().toLatin1(); }, false, Code::requestRejected},
        {"an encrypted text that is not JSON", [](Forged& f) { f.json = QStringLiteral("did=sp_1"); }, false, Code::badRequest},
        {"an encrypted JSON list", [](Forged& f) { f.json = QStringLiteral("[1]"); }, false, Code::badRequest},
    };
    const RequestChecker checker(test::testDeployment(), [] { return kNow; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so that changes do not add up and a refusal comes from this
        // case's change alone.
        Forged forged;
        c.change(forged);
        QByteArray body;
        const HttpRequest request = requestOf(forged, body);
        const auto checked = checker.check(request, body, c.unencryptedRoute);
        if (!c.refusal) {
            // The message is built only when the assertion fails. With an accepted request the
            // variant holds no Rejection, and std::get would throw.
            ASSERT_TRUE(std::holds_alternative<OrderedJson>(checked)) << std::get<Rejection>(checked).message.toStdString();
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<Rejection>(checked));
        EXPECT_EQ(std::get<Rejection>(checked).code, *c.refusal);
    }
}

// The password holds a letter outside ASCII, which takes two bytes in UTF-8. The comparison fails
// if the text is decoded in another encoding anywhere between encryption and the parsed JSON.
TEST(RequestChecker, HandsTheRouteTheDecryptedBody) {
    const RequestChecker checker(test::testDeployment(), [] { return kNow; });
    Forged forged;
    forged.json = QStringLiteral(R"({"mobile":"13800000000","password":"pässwort"})");
    QByteArray body;
    const auto checked = checker.check(requestOf(forged, body), body, false);
    ASSERT_TRUE(std::holds_alternative<OrderedJson>(checked));
    EXPECT_EQ(std::get<OrderedJson>(checked)["password"], "pässwort");
}

}  // namespace
}  // namespace qm::standin
