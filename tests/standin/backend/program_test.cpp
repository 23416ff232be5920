/*
 * Runs the backend program as a child process and judges it from outside, by its output, its exit
 * code and the files it leaves. The deployment values reach it through environment variables,
 * which one helper fills from the shared test values. One test starts it properly and reads the
 * address it prints, and the other gives it unusable input and expects it to end by itself with a
 * reason on standard error. Both wait with a time limit, so a program that hangs fails the test
 * instead of blocking it.
 */
#include "core/backend/backend_test_values.h"
#include "support/event_loop.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Starts from the environment of the test run, so the child keeps what it needs to load and run,
// and sets the four deployment values over it. A value of the same name already set on the machine
// is replaced.
QProcessEnvironment deploymentEnvironment() {
    const BackendDeployment d = testDeployment();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLMOSS_BACKEND_REQUEST_KEY"), d.requestKey);
    environment.insert(QStringLiteral("QUILLMOSS_BACKEND_CRYPT_METHOD"), d.cryptMethod);
    environment.insert(QStringLiteral("QUILLMOSS_BACKEND_SIGN_CODE"), d.signCode);
    environment.insert(QStringLiteral("QUILLMOSS_BACKEND_SIGN_CONSTANT"), d.signConstant);
    return environment;
}

// Alone, and with the program's values in the same environment: the program's trust in the
// stand-in's certificate, named before the stand-in made it, is no value of the stand-in's.
TEST(BackendProgram, SaysWhereItListensOnItsFirstLineAndMakesItsCertificateOnce) {
    for (const bool withProgramValues : {false, true}) {
        SCOPED_TRACE(withProgramValues ? "with the program's values" : "alone");
        // Declared before the process, so it is destroyed after it, and the folder is not removed
        // while the program may still be using it.
        QTemporaryDir data;
        const QString certificate = data.filePath(QStringLiteral("backend-cert.pem"));
        QProcessEnvironment environment = deploymentEnvironment();
        if (withProgramValues) {
            environment.insert(QStringLiteral("QUILLMOSS_BACKEND_URL"), QStringLiteral("https://127.0.0.1:8443"));
            environment.insert(QStringLiteral("QUILLMOSS_BACKEND_CA_FILE"), certificate);
        }
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QUILLMOSS_BACKEND_PROGRAM),
                      {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"), data.path()});
        // The wait also ends when the program exits. A failed start then goes straight to the
        // check of the first line, which prints standard error, instead of using up the 30
        // seconds.
        ASSERT_TRUE(processEventsUntil([&] { return program.canReadLine() || program.state() == QProcess::NotRunning; }, 30000));
        const QString firstLine = QString::fromUtf8(program.readLine()).trimmed();
        // Port 0 asks the system for a free port, and the program must print the one it got. The
        // pattern wants a first digit from 1 to 9, so an address ending in :43127 matches and one
        // that merely repeats :0 does not.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^listening on https://127\\.0\\.0\\.1:[1-9][0-9]*$")).match(firstLine).hasMatch())
            << firstLine.toStdString() << program.readAllStandardError().toStdString();
        program.terminate();
        program.waitForFinished();
        EXPECT_TRUE(QFile::exists(certificate));
        // Only the read bits of group and others are kept by the mask. A key file with mode 0600
        // leaves nothing, while 0640 would leave ReadGroup and fail.
        EXPECT_EQ(QFile(data.filePath(QStringLiteral("backend-key.pem"))).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions());
    }
}

TEST(BackendProgram, RefusesBadOptionsAndMissingDeploymentValuesWithTheReason) {
    const struct {
        const char* what;
        QStringList arguments;
        bool withDeployment;
        const char* says;
    } cases[] = {
        {"no data folder", {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}, true, "--listen and --data are needed"},
        {"a host name", {QStringLiteral("--listen"), QStringLiteral("localhost:0"), QStringLiteral("--data"), QStringLiteral("/tmp/x")}, true, "IPv4"},
        {"an unknown option", {QStringLiteral("--verbose")}, true, "unknown option --verbose"},
        {"a key without its certificate", {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"), QStringLiteral("/tmp/x"), QStringLiteral("--key"), QStringLiteral("k")}, true, "--cert and --key go together"},
        {"no request key", {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"), QStringLiteral("/tmp/x")}, false, "QUILLMOSS_BACKEND_REQUEST_KEY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess program;
        // The case without deployment values starts from an empty environment, not the inherited
        // one, so a request key set on the machine running the test cannot reach the program.
        QProcessEnvironment environment = c.withDeployment ? deploymentEnvironment() : QProcessEnvironment();
        // Configuration folders that do not exist keep settings files on this machine from
        // supplying a value the case leaves out.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/nonexistent"));
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("/nonexistent"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QUILLMOSS_BACKEND_PROGRAM), c.arguments);
        // A refusal must end the program without being asked. If it accepted the arguments and
        // went on listening, this wait would run out.
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitCode(), 2);
        EXPECT_TRUE(program.readAllStandardError().contains(c.says));
    }
}

}  // namespace
}  // namespace qm::test
