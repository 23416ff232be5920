/*
 * Runs nginx as a WebDAV server over a temporary folder. The constructor builds the configuration
 * from the root, host and port of LocalDavServer, and launch() writes it, starts nginx and waits
 * for a connection.
 */
#include "support/nginx_dav.h"

namespace qm::test {
namespace {

QString nginxConfig(const QString& root, const QString& host, quint16 port, bool asRoot) {
    // The temporary paths lie under "run", which launch() makes writable for the worker's user. A
    // body size of 0 lifts nginx's upload limit, and "root" plus /dav/ gives the served folder
    // "www/dav".
    QString text = QStringLiteral(R"(load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;
@USER
worker_processes 1;
pid @R/run/nginx.pid;
error_log @R/run/error.log warn;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path @R/run/body;
  proxy_temp_path @R/run/proxy;
  fastcgi_temp_path @R/run/fastcgi;
  uwsgi_temp_path @R/run/uwsgi;
  scgi_temp_path @R/run/scgi;
  client_max_body_size 0;
  server {
    listen @H:@P;
    root @R/www;
    location /dav/ {
      dav_methods PUT DELETE MKCOL COPY MOVE;
      dav_ext_methods PROPFIND OPTIONS;
      dav_access user:rw group:rw all:rw;
    }
  }
}
)");
    // Started as root, nginx serves as an unprivileged user, which must be able to write.
    text.replace(QStringLiteral("@USER"), asRoot ? QStringLiteral("user nobody nogroup;") : QString());
    text.replace(QStringLiteral("@R"), root);
    text.replace(QStringLiteral("@H"), host);
    text.replace(QStringLiteral("@P"), QString::number(port));
    return text;
}

}  // namespace

NginxDav::NginxDav() : LocalDavServer(QStringLiteral("www/dav"), QHostAddress(QStringLiteral("127.0.0.61"))) {
    // "daemon off;" keeps nginx as the child process, so the base destructor can stop it. -e names
    // the error log for the time before the configuration is read.
    launch(QStringLiteral("/usr/sbin/nginx"),
           {QStringLiteral("-p"), root(), QStringLiteral("-c"), root() + QStringLiteral("/nginx.conf"), QStringLiteral("-e"),
            root() + QStringLiteral("/run/error.log"), QStringLiteral("-g"), QStringLiteral("daemon off;")},
           {{QStringLiteral("nginx.conf"), nginxConfig(root(), host(), port(), asRoot()).toUtf8()}},
           QStringLiteral("run/error.log"));
}

QString NginxDav::url() const { return QStringLiteral("http://%1:%2/dav/").arg(host()).arg(port()); }

}  // namespace qm::test
