/*
 * Runs lighttpd as a WebDAV server over a temporary folder. The constructor fills a configuration
 * template with the folder, address and port held by LocalDavServer and passes it to launch(),
 * which writes it to disk, starts the program and waits for a connection. The document root is
 * "www", so the URL path /dav/ lands in the served folder "www/dav".
 */
#include "support/lighttpd_dav.h"

namespace qm::test {
namespace {

QString lighttpdConfig(const QString& root, const QString& host, quint16 port, bool asRoot) {
    QString text = QStringLiteral(R"(server.modules = ("mod_webdav")
server.document-root = "@R/www"
server.bind = "@H"
server.port = @P
server.errorlog = "@R/run/error.log"
@USER
$HTTP["url"] =~ "^/dav/" {
  webdav.activate = "enable"
  webdav.is-readonly = "disable"
}
)");
    // Started as root, lighttpd serves as an unprivileged user, which must be able to write.
    text.replace(QStringLiteral("@USER"),
                 asRoot ? QStringLiteral("server.username = \"nobody\"\nserver.groupname = \"nogroup\"") : QString());
    text.replace(QStringLiteral("@R"), root);
    text.replace(QStringLiteral("@H"), host);
    text.replace(QStringLiteral("@P"), QString::number(port));
    return text;
}

}  // namespace

LighttpdDav::LighttpdDav() : LocalDavServer(QStringLiteral("www/dav"), QHostAddress(QStringLiteral("127.0.0.62"))) {
    // -D keeps lighttpd in the foreground, so the process started here is the server itself and
    // the base destructor can stop it.
    launch(QStringLiteral("/usr/sbin/lighttpd"), {QStringLiteral("-D"), QStringLiteral("-f"), root() + QStringLiteral("/lighttpd.conf")},
           {{QStringLiteral("lighttpd.conf"), lighttpdConfig(root(), host(), port(), asRoot()).toUtf8()}},
           QStringLiteral("run/error.log"));
}

QString LighttpdDav::url() const { return QStringLiteral("http://%1:%2/dav/").arg(host()).arg(port()); }

}  // namespace qm::test
