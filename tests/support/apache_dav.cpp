#include "support/apache_dav.h"

#include "support/event_loop.h"
#include "support/free_port.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace qm::test {
namespace {

constexpr const char* kRealm = "quillmoss";
constexpr const char* kModules = "/usr/lib/apache2/modules";

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QString config(const QString& root, quint16 port) {
    QString text = QStringLiteral(R"(ServerRoot "@R"
ServerName 127.0.0.1
Listen 127.0.0.1:@P
PidFile @R/run/httpd.pid
DefaultRuntimeDir @R/run
ErrorLog @R/error.log
LogLevel warn
@USER
LoadModule mpm_event_module @M/mod_mpm_event.so
LoadModule authn_core_module @M/mod_authn_core.so
LoadModule authn_file_module @M/mod_authn_file.so
LoadModule authz_core_module @M/mod_authz_core.so
LoadModule authz_user_module @M/mod_authz_user.so
LoadModule auth_basic_module @M/mod_auth_basic.so
LoadModule auth_digest_module @M/mod_auth_digest.so
LoadModule dav_module @M/mod_dav.so
LoadModule dav_fs_module @M/mod_dav_fs.so
LoadModule alias_module @M/mod_alias.so
LoadModule env_module @M/mod_env.so
LoadModule mime_module @M/mod_mime.so
LoadModule ratelimit_module @M/mod_ratelimit.so
TypesConfig /etc/mime.types
DavLockDB @R/run/davlock
DocumentRoot "@R/data"
Alias /digest "@R/data"
Alias /basic "@R/data"
Alias /open "@R/data"
Alias /slow "@R/data"
Alias /nodav "@R/data"
Alias /readonly "@R/data"
<Directory "@R/data">
  Require all granted
</Directory>
<Location /digest>
  Dav On
  AuthType Digest
  AuthName "@REALM"
  AuthDigestProvider file
  AuthUserFile @R/digest.pw
  Require valid-user
</Location>
<Location /basic>
  Dav On
  AuthType Basic
  AuthName "@REALM"
  AuthBasicProvider file
  AuthUserFile @R/basic.pw
  Require valid-user
</Location>
<Location /open>
  Dav On
</Location>
<Location /slow>
  Dav On
  SetOutputFilter RATE_LIMIT
  SetEnv rate-limit 64
</Location>
<Location /readonly>
  Dav On
  <LimitExcept GET PROPFIND OPTIONS>
    Require all denied
  </LimitExcept>
</Location>
Redirect 302 /moved http://127.0.0.1:@P/basic
Redirect 302 /away http://localhost:@P/basic
)");
    // Started as root, Apache serves as an unprivileged user, which must be able to write.
    text.replace(QStringLiteral("@USER"), geteuid() == 0 ? QStringLiteral("User nobody\nGroup nogroup") : QString());
    text.replace(QStringLiteral("@REALM"), QString::fromLatin1(kRealm));
    text.replace(QStringLiteral("@R"), root);
    text.replace(QStringLiteral("@M"), QString::fromLatin1(kModules));
    text.replace(QStringLiteral("@P"), QString::number(port));
    return text;
}

}  // namespace

ApacheDav::ApacheDav() { running_ = start(); }

ApacheDav::~ApacheDav() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) process_.kill();
    process_.waitForFinished(5000);
}

QString ApacheDav::url(const QString& location) const {
    return QStringLiteral("http://127.0.0.1:%1/%2/").arg(port_).arg(location);
}

QString ApacheDav::dataPath() const { return root_.path() + QStringLiteral("/data"); }

bool ApacheDav::makeFolder(const QString& path) const {
    QString folder = dataPath();
    for (const QString& segment : path.split(u'/', Qt::SkipEmptyParts)) {
        folder += u'/' + segment;
        if (!QDir().mkpath(folder)) return false;
        // Started as root, the server writes as another user.
        QFile::setPermissions(folder, QFile::Permissions(0x7777));
    }
    return true;
}

bool ApacheDav::serve(const QString& path, const QByteArray& content) const {
    if (!makeFolder(path.left(path.lastIndexOf(u'/')))) return false;
    QFile file(dataPath() + path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool ApacheDav::start() {
    const QString root = root_.path();
    const QByteArray user = kUser;
    const QByteArray password = QByteArray(kPassword);
    const QByteArray digestHash =
        QCryptographicHash::hash(user + ':' + kRealm + ':' + password, QCryptographicHash::Md5).toHex();
    const QByteArray basicHash = QCryptographicHash::hash(password, QCryptographicHash::Sha1).toBase64();
    port_ = freePort();
    if (!root_.isValid() || port_ == 0 || !QDir(root).mkpath(QStringLiteral("data")) ||
        !QDir(root).mkpath(QStringLiteral("run")) ||
        !writeFile(root + QStringLiteral("/digest.pw"), user + ':' + kRealm + ':' + digestHash + '\n') ||
        !writeFile(root + QStringLiteral("/basic.pw"), user + ":{SHA}" + basicHash + '\n') ||
        !writeFile(root + QStringLiteral("/httpd.conf"), config(root, port_).toUtf8())) {
        failure_ = QStringLiteral("cannot prepare the server folder");
        return false;
    }
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
                     QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QFile::setPermissions(root, all & ~(QFile::WriteGroup | QFile::WriteOther));
    QFile::setPermissions(dataPath(), all);
    QFile::setPermissions(root + QStringLiteral("/run"), all);

    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    // A test that crashes must not leave its server running (holding its port and whatever the
    // test program had open): the server ends with it.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start(QStringLiteral("/usr/sbin/apache2"),
                   {QStringLiteral("-f"), root + QStringLiteral("/httpd.conf"), QStringLiteral("-DFOREGROUND")});
    if (!process_.waitForStarted(30000)) {
        failure_ = QStringLiteral("apache2 does not start: ") + process_.errorString();
        return false;
    }
    const bool answering = processEventsUntil(
        [this] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port_);
            return probe.waitForConnected(200);
        },
        30000);
    if (!answering) {
        QFile log(root + QStringLiteral("/error.log"));
        log.open(QIODevice::ReadOnly);
        failure_ = QStringLiteral("apache2 does not answer: ") + QString::fromUtf8(log.readAll());
    }
    return answering;
}

}  // namespace qm::test
