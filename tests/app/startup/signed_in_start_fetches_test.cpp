/*
 * Starts the container against a TLS backend on loopback and watches which list requests the start
 * steps send, and with which token. The backend's address and keys reach the program through
 * environment variables, the stored sign-in through a keyring that answers only when told to. Each
 * case sets the order of three events: the keyring answers, the account is checked, the steps run.
 * The requests the backend recorded are then compared with those expected, after a short extra
 * wait for surplus ones.
 */
#include "app/app_container.h"
#include "app/signed_in_start_fetches.h"

#include "core/account/account_notifier.h"
#include "core/account/token.h"
#include "core/settings/persistence_keys.h"
#include "core/settings/persistence_service.h"
#include "core/settings/stored_record.h"
#include "support/event_loop.h"
#include "support/held_secret_store.h"
#include "support/saved_environment.h"
#include "support/temp_home.h"
#include "support/test_authority.h"
#include "support/test_http_server.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

namespace qm {
namespace {

const QByteArray kDriveList = "/app-api/kvo/user-pan/list";
const QByteArray kDeviceList = "/app-api/kvo/device/list";

// Drops the query, so a target like /list?page=1 compares as /list. A target without a question
// mark comes back whole, since split yields at least one part.
QByteArray pathOf(const test::TestHttpServer::Request& request) { return request.target.split('?').front(); }

// The same seven variables that SetUp sets, handed to environment_ by name. A variable added in
// SetUp belongs here too, or its test value stays set for the tests that follow in the process.
constexpr const char* kDeploymentVariables[] = {
    "QUILLMOSS_BACKEND_URL",        "QUILLMOSS_BACKEND_REQUEST_KEY", "QUILLMOSS_BACKEND_CRYPT_METHOD",
    "QUILLMOSS_BACKEND_SIGN_CODE",  "QUILLMOSS_BACKEND_SIGN_CONSTANT", "QUILLMOSS_BACKEND_CA_FILE",
    "QUILLMOSS_DRIVE_PASSWORD_KEY",
};

// The program's start against a backend on loopback that answers the two lists (empty) and
// refuses everything else, so that only the start steps ask for the lists.
class SignedInStartFetches : public test::TempHome {
protected:
    void SetUp() override {
        test::TempHome::SetUp();
        test::TestHttpServer::Options options;
        // The certificate comes from the test authority, whose own certificate SetUp writes to the
        // file named in QUILLMOSS_BACKEND_CA_FILE; without it the client would have no reason to
        // accept this backend.
        options.tlsIdentity = test::sharedTestAuthority().serverIdentity();
        backend_ = std::make_unique<test::TestHttpServer>(options, [](const test::TestHttpServer::Request& request) {
            if (const QByteArray path = pathOf(request); path == kDriveList || path == kDeviceList)
                return test::TestHttpServer::Response{200, "application/json", R"({"code":0,"msg":"","data":[]})"};
            // The refusal sits in the code of the JSON body while the HTTP status stays 200.
            return test::TestHttpServer::Response{200, "application/json", R"({"code":500,"msg":"not in this test","data":null})"};
        });
        ASSERT_TRUE(backend_->listening());
        const QString caFile = homePath() + QStringLiteral("/backend-ca.pem");
        QFile ca(caFile);
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(test::sharedTestAuthority().authorityPem);
        // Closing writes out what QFile still buffers, so the file is complete before a container
        // reads it.
        ca.close();
        qputenv("QUILLMOSS_BACKEND_URL", backend_->url().toUtf8());
        qputenv("QUILLMOSS_BACKEND_REQUEST_KEY", "0123456789abcdefghijklmnopqrstuv");
        qputenv("QUILLMOSS_BACKEND_CRYPT_METHOD", "AES");
        qputenv("QUILLMOSS_BACKEND_SIGN_CODE", "101");
        qputenv("QUILLMOSS_BACKEND_SIGN_CONSTANT", "abcdefghijklmn");
        qputenv("QUILLMOSS_BACKEND_CA_FILE", caFile.toUtf8());
        qputenv("QUILLMOSS_DRIVE_PASSWORD_KEY", "vutsrqponmlkjihgfedcba9876543210");
    }

    // A container over a keyring holding the LAN identity and, when given, a sign-in.
    std::unique_ptr<AppContainer> start(test::HeldSecrets& keyring, const std::optional<Token>& signIn) {
        // The entries are put in place before the service is set up over the keyring, so a later
        // answer() finds them. Whether they are readable before or after the start steps run is up
        // to the test.
        keyring.entries = {{keys::securityContext, QString::fromStdString(toJson(test::sharedTestIdentity()).dump())}};
        if (signIn) keyring.entries[keys::token] = storedJsonText(signIn->toJson());
        Result<std::unique_ptr<PersistenceService>> store = PersistenceService::initialize(keyring.setup());
        // An ASSERT cannot stand in a function that returns a value, so a failure is recorded here
        // and the container is made without the override.
        EXPECT_TRUE(store.ok());
        StartupOverrides overrides;
        if (store) overrides.persistence = std::move(store).value();
        overrides.deviceRawInfo = DeviceInfoResult{QStringLiteral("sp_self"), DeviceType::desktop, QStringLiteral("Linux"),
                                                   QStringLiteral("Host")};
        overrides.networkInterfaces = [] { return InterfaceSnapshot{}; };
        overrides.multicastSockets = [](const QHostAddress&, std::optional<quint16>) { return SocketSet{}; };
        return std::make_unique<AppContainer>(std::move(overrides));
    }

    // The list requests the backend has had since request `from`, each with the bearer header it carried.
    std::vector<std::pair<QByteArray, QByteArray>> listRequests(std::size_t from) const {
        // The backend serves every case of the loop and keeps its old requests, so the caller
        // passes the count it read before its own case began.
        std::vector<std::pair<QByteArray, QByteArray>> seen;
        for (std::size_t i = from; i < backend_->requests().size(); ++i) {
            const test::TestHttpServer::Request& request = backend_->requests()[i];
            if (const QByteArray path = pathOf(request); path == kDriveList || path == kDeviceList) seen.emplace_back(path, request.headers.value("authorization"));
        }
        return seen;
    }

    // Built together with the fixture, so before SetUp changes the variables.
    test::SavedEnvironment environment_{kDeploymentVariables};
    std::unique_ptr<test::TestHttpServer> backend_;
};

Token validSignIn() {
    // The expiry is in milliseconds: 3600 * 1000 puts it one hour ahead, so the token does not run
    // out during the test.
    return Token{7, QStringLiteral("access-7"), QStringLiteral("refresh-7"),
                 QDateTime::currentMSecsSinceEpoch() + 3600 * 1000};
}

// The drive list and the device list at start: never before the stored sign-in is known, never
// without a token, once each with it.
TEST_F(SignedInStartFetches, ListsGoOnlyWithTheTokenOnceTheSignInIsKnown) {
    using Seen = std::vector<std::pair<QByteArray, QByteArray>>;
    // The comparison minds the order: the drive list comes first because the test calls
    // fetchPanList first.
    const Seen withToken{{kDriveList, "Bearer access-7"}, {kDeviceList, "Bearer access-7"}};
    const struct {
        const char* what;
        bool signedIn;
        bool keyringAnswersFirst;  // the secrets are there before the account is made
        bool accountCheckedFirst;  // the connections tab's account check ran before the steps
        Seen expected;
    } cases[] = {
        {"not signed in, keyring unlocked later", false, false, false, {}},
        {"not signed in, no keyring to wait for", false, true, false, {}},
        {"signed in, keyring unlocked later", true, false, false, withToken},
        // The account has not read the stored sign-in yet: its check fetches the lists instead.
        {"signed in, no keyring to wait for, account not read yet", true, true, false, {}},
        {"signed in, no keyring to wait for, account read", true, true, true, withToken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = backend_->requests().size();
        // Declared before the container, so it is destroyed after it and the container never
        // outlives its keyring.
        test::HeldSecrets keyring;
        const std::unique_ptr<AppContainer> container = start(keyring, c.signedIn ? std::optional(validSignIn()) : std::nullopt);
        // This has to come after the container is made and before the account is first used; that
        // is what separates these cases from those where the keyring is unlocked later.
        if (c.keyringAnswersFirst) keyring.answer();
        ShellLoading loading;
        setSignedInStartFetches(*container, loading);
        // Both steps are called further down, so the test cannot go on if either is unset.
        ASSERT_TRUE(loading.fetchPanList && loading.fetchUserDevices);
        if (c.accountCheckedFirst) container->account().value()->refreshState();
        std::vector<Status> finished;
        loading.fetchPanList([&finished](const Status& done) { finished.push_back(done); });
        loading.fetchUserDevices([&finished](const Status& done) { finished.push_back(done); });
        if (!c.keyringAnswersFirst) {
            // Here the wait running out is the good outcome. Any request counts, not just the two
            // lists, so an account check sent too early fails the case as well.
            EXPECT_FALSE(test::processEventsUntil([&] { return backend_->requests().size() > before; }, 300))
                << "the backend was asked before the stored sign-in was known";
            keyring.answer();
        }

        // Both steps must report back in every case, also where they send nothing; a caller
        // waiting for them would otherwise never go on.
        EXPECT_TRUE(test::processEventsUntil([&] { return finished.size() == 2; }));
        // The steps are done, so this half second only catches surplus requests. With two
        // expected, a third ends the wait early and fails; with none expected, the first does.
        EXPECT_FALSE(test::processEventsUntil([&] { return listRequests(before).size() > c.expected.size(); }, 500));
        EXPECT_EQ(listRequests(before), c.expected);
        // Having nothing to fetch is a success, not an error, so the cases without a sign-in must
        // end with ok too.
        for (const Status& done : finished) EXPECT_TRUE(done.ok()) << done.error().message.toStdString();
        // Whatever else went (the account check, refused here) carried the token too.
        for (std::size_t i = before; i < backend_->requests().size(); ++i)
            EXPECT_FALSE(backend_->requests()[i].headers.value("authorization").isEmpty()) << backend_->requests()[i].target.toStdString();
    }
}

}  // namespace
}  // namespace qm
