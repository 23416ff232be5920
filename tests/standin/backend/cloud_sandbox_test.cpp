// scripts/cloud-sandbox.sh: the stand-in and s3rver on loopback with fresh deployment values; the
// program's own backend client, set up from the printed line, is answered; Ctrl+C stops both.
#include "standin_fixture.h"

#include "core/backend/backend_deployment.h"
#include "support/backend_client.h"
#include "support/build_folders.h"
#include "support/event_loop.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>

#include <csignal>
#include <map>

namespace qm::test {
namespace {

// The printed lines the test reads, by what they start with.
struct SandboxLines {
    QString backendUrl;
    QString backendLog;
    QString relayUrl;
    QString storageUrl;
    // Name to value, from the words before the program on the printed env line.
    std::map<QString, QString> programEnvironment;
    QString program;
};

// Takes the output apart line by line: MultilineOption lets ^ and $ match at each line, so the
// order of the lines and the text between them do not matter. A line that is not found leaves its
// fields empty, which the test notices later. For "  env A=1 B=2 /x/app" the result is A = 1, B =
// 2 and the program /x/app.
SandboxLines readLines(const QString& output) {
    SandboxLines lines;
    static const QRegularExpression backend(QStringLiteral(R"(^stand-in backend: (\S+) \(.*: (\S+)\)$)"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression relay(QStringLiteral(R"(^messaging relay: (\S+)$)"), QRegularExpression::MultilineOption);
    static const QRegularExpression storage(QStringLiteral(R"(^object storage: (\S+) )"), QRegularExpression::MultilineOption);
    static const QRegularExpression start(QStringLiteral(R"(^  env (.*)$)"), QRegularExpression::MultilineOption);
    if (const auto m = backend.match(output); m.hasMatch()) {
        lines.backendUrl = m.captured(1);
        lines.backendLog = m.captured(2);
    }
    if (const auto m = relay.match(output); m.hasMatch()) lines.relayUrl = m.captured(1);
    if (const auto m = storage.match(output); m.hasMatch()) lines.storageUrl = m.captured(1);
    if (const auto m = start.match(output); m.hasMatch()) {
        // Splits at spaces without regard to quotes, so the values and the program's path must not
        // contain any.
        QStringList words = m.captured(1).split(u' ', Qt::SkipEmptyParts);
        // The program is the last word and is taken off first, so the loop below sees the
        // assignments alone.
        if (!words.isEmpty()) lines.program = words.takeLast();
        for (const QString& word : words) {
            const qsizetype equals = word.indexOf(u'=');
            // A word without an equals sign, or with nothing before it, is passed over. The first
            // equals sign separates, so K=a=b gives K the value a=b.
            if (equals > 0) lines.programEnvironment[word.left(equals)] = word.mid(equals + 1);
        }
    }
    return lines;
}

// Tells whether something listens at the address by opening a TCP connection, without sending a
// request, so it serves for any protocol. The URL must name its port, as QUrl::port() gives -1
// otherwise. It blocks for up to three seconds; the test calls it while the servers run and again
// after the stop, when it must return false.
bool accepts(const QString& url) {
    const QUrl address(url);
    QTcpSocket socket;
    socket.connectToHost(address.host(), static_cast<quint16>(address.port()));
    return socket.waitForConnected(3000);
}

// The printed values set in this process as the program would get them, for as long as it lives.
class ProgramEnvironment {
public:
    explicit ProgramEnvironment(const std::map<QString, QString>& values) {
        for (const auto& [name, value] : values) {
            names_ << name;
            qputenv(name.toLatin1().constData(), value.toUtf8());
        }
    }
    // Removes the variables instead of restoring earlier values, so that later code in this
    // process does not see the sandbox's settings.
    ~ProgramEnvironment() {
        for (const QString& name : names_) qunsetenv(name.toLatin1().constData());
    }

private:
    // The names set by the constructor, kept so that the destructor needs nothing of the map it
    // was given.
    QStringList names_;
};

class CloudSandboxTest : public StandinTest {};

// Runs the script as a user would and follows it from start to stop: wait for the ready line, read
// the printed values, use them, interrupt, and look for anything left running. The later checks
// rest on the addresses read from the output, so the test stops early if the backend's is missing.
TEST_F(CloudSandboxTest, StartsBothServersForTheProgramAndStopsThemOnCtrlC) {
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("npm")).isEmpty()) {
        GTEST_SKIP() << "node and npm are needed for s3rver";
    }
    QProcess sandbox;
    // Keeps error output out of the text that readLines takes apart; it is printed when an
    // assertion fails.
    sandbox.setProcessChannelMode(QProcess::SeparateChannels);
    sandbox.start(QStringLiteral("bash"), {sourceFolder() + QStringLiteral("/scripts/cloud-sandbox.sh"), buildFolder()});
    QString output;
    // Each check first collects what has been printed since the last one. It also ends when the
    // script has stopped, so a failed start is reported at once and not after the five minutes
    // allowed; this is why the assertion below asks for a running process as well.
    const bool ready = processEventsUntil(
        [&] {
            output += QString::fromUtf8(sandbox.readAllStandardOutput());
            return output.contains(QStringLiteral("\nready: Ctrl+C stops both")) || sandbox.state() == QProcess::NotRunning;
        },
        300000);
    ASSERT_TRUE(ready && sandbox.state() == QProcess::Running)
        << output.toStdString() << sandbox.readAllStandardError().toStdString();
    const SandboxLines lines = readLines(output);
    ASSERT_FALSE(lines.backendUrl.isEmpty()) << output.toStdString();
    EXPECT_EQ(lines.program, buildFolder() + QStringLiteral("/src/app/quillmoss"));
    for (const char* name : {"QUILLMOSS_BACKEND_URL", "QUILLMOSS_BACKEND_CA_FILE", "QUILLMOSS_BACKEND_REQUEST_KEY",
                             "QUILLMOSS_BACKEND_CRYPT_METHOD", "QUILLMOSS_BACKEND_SIGN_CODE", "QUILLMOSS_BACKEND_SIGN_CONSTANT",
                             "QUILLMOSS_IM_URL", "QUILLMOSS_IM_APP_ID", "QUILLMOSS_DRIVE_PASSWORD_KEY"}) {
        EXPECT_TRUE(lines.programEnvironment.count(QString::fromLatin1(name))) << name << " not printed";
    }

    {
        // The program's own backend client, set up from the printed values, gets a signed and
        // encrypted request answered, and the stand-in "sends" the code into its log.
        const ProgramEnvironment environment(lines.programEnvironment);
        // Must be read while environment is alive, since the values are in the process's variables
        // only until the end of this block.
        const Result<BackendDeployment> deployment = BackendDeployment::read();
        ASSERT_TRUE(deployment.ok()) << deployment.error().message.toStdString();
        EXPECT_EQ(deployment->baseUrl, lines.backendUrl);
        // The token function gives nothing, as nobody is signed in: a login code is requested
        // before there is a token.
        client_ = makeBackendClient(*deployment, [] { return std::optional<QString>(); }, engine_);
        const Resp sent = await(api_->sendSmsCode(QStringLiteral("13800138000"), SmsSceneEnum::login));
        EXPECT_TRUE(sent.isSuccess()) << sent.msg.toStdString();
        QFile log(lines.backendLog);
        EXPECT_TRUE(waitFor([&] {
            return log.open(QIODevice::ReadOnly) && QString::fromUtf8(log.readAll()).contains(QStringLiteral("SMS code for 13800138000"));
        }));
    }
    EXPECT_TRUE(accepts(lines.relayUrl)) << lines.relayUrl.toStdString();
    // Asks for the bucket itself and not just for an open port: the listing that names it shows
    // that the storage answers and that the bucket has been created.
    const ClientResponse bucket = plain(ClientRequest::get(lines.storageUrl + QStringLiteral("/quillmoss")));
    EXPECT_EQ(bucket.status, 200);
    EXPECT_TRUE(bucket.body.contains("<Name>quillmoss</Name>")) << bucket.body.left(300).toStdString();

    ::kill(static_cast<pid_t>(sandbox.processId()), SIGINT);
    // Waits by running events, since QProcess learns of the exit through them; the script gets 30
    // seconds to stop its servers.
    ASSERT_TRUE(processEventsUntil([&] { return sandbox.state() == QProcess::NotRunning; }, 30000));
    // Picks up what was printed between the ready line and the exit; without it the closing
    // "stopped" could be missing from output.
    output += QString::fromUtf8(sandbox.readAllStandardOutput());
    // A normal exit with code 0 means that the script handled the signal and ended by itself; a
    // process killed by SIGINT would be reported as crashed.
    EXPECT_EQ(sandbox.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sandbox.exitCode(), 0) << sandbox.readAllStandardError().toStdString();
    EXPECT_TRUE(output.endsWith(QStringLiteral("stopped\n"))) << output.toStdString();
    // The same three addresses as before, now expected to be closed: the script's exit alone would
    // not show that the servers it started have ended too.
    EXPECT_FALSE(accepts(lines.backendUrl)) << "the stand-in still runs";
    EXPECT_FALSE(accepts(lines.relayUrl)) << "the relay still runs";
    EXPECT_FALSE(accepts(lines.storageUrl)) << "s3rver still runs";
    EXPECT_FALSE(QFile::exists(lines.backendLog)) << "the temporary folder was left behind";
}

}  // namespace
}  // namespace qm::test
