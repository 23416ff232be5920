/*
 * Runs a private Apache for tests: the constructor hands launch() a configuration and two password
 * files, after which tests reach a location through url() and see what arrived through
 * accessLog(). The aliased locations all serve the same data folder, so a file uploaded through
 * /open can be fetched through /basic. Realm, file names and log format each appear both in the
 * configuration template and in the code below it, and must change together.
 */
#include "support/apache_dav.h"

#include <QCryptographicHash>
#include <QFile>

#include <unistd.h>

namespace qm::test {
namespace {

// Goes into both AuthName and the digest hash; if the two differed, logins at /digest would fail.
constexpr const char* kRealm = "quillmoss";
constexpr const char* kModules = "/usr/lib/apache2/modules";

QString apacheConfig(const QString& root, quint16 port) {
    QString text = QStringLiteral(R"(ServerRoot "@R"
ServerName 127.0.0.1
Listen 127.0.0.1:@P
PidFile @R/run/httpd.pid
DefaultRuntimeDir @R/run
ErrorLog @R/error.log
LogLevel warn
LogFormat "%m %U %>s %I" bytesIn
CustomLog @R/access.log bytesIn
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
Redirect 301 /permanent http://127.0.0.1:@P/basic
Redirect 302 /away http://localhost:@P/basic
)");
    // Started as root, Apache serves as an unprivileged user, which must be able to write.
    text.replace(QStringLiteral("@USER"), geteuid() == 0 ? QStringLiteral("User nobody\nGroup nogroup") : QString());
    // Has to come before @R, which is a prefix of @REALM: the other way round, the realm would
    // become the root path followed by EALM.
    text.replace(QStringLiteral("@REALM"), QString::fromLatin1(kRealm));
    text.replace(QStringLiteral("@R"), root);
    text.replace(QStringLiteral("@M"), QString::fromLatin1(kModules));
    text.replace(QStringLiteral("@P"), QString::number(port));
    return text;
}

}  // namespace

ApacheDav::ApacheDav() : LocalDavServer(QStringLiteral("data"), QHostAddress(QHostAddress::LocalHost)) {
    const QByteArray user = kUser;
    const QByteArray password = QByteArray(kPassword);
    // The hash covers user, realm and password joined by colons, so the entry holds for this realm
    // only.
    const QByteArray digestHash =
        QCryptographicHash::hash(user + ':' + kRealm + ':' + password, QCryptographicHash::Md5).toHex();
    // Apache's {SHA} format takes the raw 20-byte digest in Base64, not its hex form.
    const QByteArray basicHash = QCryptographicHash::hash(password, QCryptographicHash::Sha1).toBase64();
    // FOREGROUND keeps Apache from detaching, so the process started here stays the server itself.
    launch(QStringLiteral("/usr/sbin/apache2"),
           {QStringLiteral("-f"), root() + QStringLiteral("/httpd.conf"), QStringLiteral("-DFOREGROUND")},
           {{QStringLiteral("digest.pw"), user + ':' + kRealm + ':' + digestHash + '\n'},
            {QStringLiteral("basic.pw"), user + ":{SHA}" + basicHash + '\n'},
            {QStringLiteral("httpd.conf"), apacheConfig(root(), port()).toUtf8()}},
           QStringLiteral("error.log"));
}

QList<ApacheDav::Logged> ApacheDav::accessLog() const {
    QFile file(root() + QStringLiteral("/access.log"));
    QList<Logged> logged;
    // A log that can't be opened reads as no requests.
    if (!file.open(QIODevice::ReadOnly)) return logged;
    while (!file.atEnd()) {
        const QList<QByteArray> words = file.readLine().trimmed().split(' ');
        // Follows the LogFormat above: "PUT /open/a.txt 201 350" gives status 201 and bytesIn 350.
        // A line with any other number of words is left out.
        if (words.size() == 4) logged.append({words[0], words[1], words[2].toInt(), words[3].toLongLong()});
    }
    return logged;
}

QString ApacheDav::url(const QString& location) const {
    return QStringLiteral("http://127.0.0.1:%1/%2/").arg(port()).arg(location);
}

}  // namespace qm::test
