/*
 * Takes files in by a multipart POST and serves them by a plain GET. An upload is written to the
 * upload folder under a random name, then recorded in store_ with the content type its bytes show,
 * and the answer is an address with that name. A download checks the form of the name and asks the
 * store for the type before it opens the file, so an unknown name gets 404 without a look at the
 * disk.
 */
#include "standin/backend_service.h"

#include "core/db/db_error.h"
#include "standin/multipart_form.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrlQuery>

namespace qm::standin {
namespace {

const QString kUploadFolder = QStringLiteral("uploads");
const QString kFilePath = QStringLiteral("/app-api/infra/file/get");

// Pictures are served as what their bytes show (whatever the form declared); anything else as
// bytes to download, so an uploaded page can never run in a browser under this server's address.
QByteArray servedContentType(const QByteArray& data) {
    if (data.startsWith("\x89PNG\r\n\x1a\n")) return QByteArrayLiteral("image/png");
    if (data.startsWith("\xff\xd8\xff")) return QByteArrayLiteral("image/jpeg");
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a")) return QByteArrayLiteral("image/gif");
    // Other formats use RIFF as well, so the name after the four length bytes decides. Data that
    // is too short simply does not match.
    if (data.startsWith("RIFF") && data.mid(8, 4) == "WEBP") return QByteArrayLiteral("image/webp");
    return QByteArrayLiteral("application/octet-stream");
}

// The name becomes part of a file path, so something like "../x" must not match. The pattern has
// to keep fitting the names that the upload route makes.
bool isUploadName(const QString& name) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    return hex.match(name).hasMatch();
}

}  // namespace

void BackendService::addUploadRoutes(HttpRouter& router) {
    addRoute(router, QStringLiteral("POST"), QStringLiteral("/app-api/infra/file/upload"), [this](const Call& call) {
        const Result<FormFile> file = readFormFile(
            QByteArray::fromStdString(call.request.header("content-type").value_or("")), call.rawBody, "file");
        if (!file.ok()) return badRequest(file.error().message);
        if (!settings_.dataDir.mkpath(kUploadFolder)) return envelope(Code::internalError, QStringLiteral("no room for uploads"));
        const QString name = randomHex(16);
        QSaveFile out(settings_.dataDir.filePath(kUploadFolder + QLatin1Char('/') + name));
        // QSaveFile puts the file under its name only on commit, so a failed or short write leaves
        // no partial upload there.
        if (!out.open(QIODevice::WriteOnly) || out.write(file->data) != file->data.size() || !out.commit()) {
            return envelope(Code::internalError, QStringLiteral("the upload cannot be stored: ") + out.errorString());
        }
        // Recorded after the commit, so that the store does not name a file that was never
        // written.
        store_.addUpload(name, call.userId, QString::fromLatin1(servedContentType(file->data)));
        return success(toJsonText(publicUrl_ + kFilePath + QStringLiteral("?name=") + name));
    });

    // Uploaded files (avatars) are read back by a plain GET, like from any file host.
    router.get(kFilePath, [this](const std::shared_ptr<HttpExchange>& exchange) {
        const QString name = exchange->request().queryValue(QStringLiteral("name")).value_or(QString());
        std::optional<QString> contentType;
        try {
            // A malformed name leaves contentType empty and gets the same 404 as an unknown one.
            if (isUploadName(name)) contentType = store_.uploadContentType(name);
        } catch (const DbError& error) {
            exchange->respond(HttpResponse::text(500, error.message().toUtf8()));
            return;
        }
        if (!contentType) {
            exchange->respond(HttpResponse::text(404, "no such file"));
            return;
        }
        // With nosniff browsers keep to the type sent here instead of guessing one from the
        // content.
        exchange->respondFile(200, {{"content-type", contentType->toStdString()}, {"x-content-type-options", "nosniff"}},
                              settings_.dataDir.filePath(kUploadFolder + QLatin1Char('/') + name));
    });
}

}  // namespace qm::standin
