// Feeds any bytes to the reader of a WebDAV folder listing, as a drive server answers PROPFIND.
// The first byte picks the drive's base address, the rest is the answer. Every entry read must
// lie below the base, be named by safe segments only, be a folder exactly when its path ends in
// "/", and be addressed again as the same entry by the address the client makes of its path.
#include "core/drive/webdav_listing.h"
#include "core/drive/webdav_paths.h"
#include "core/foundation/logger.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void violated(const char* what, const QString& detail) {
    std::fprintf(stderr, "property violated: %s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

// A drive at the server's root, one below a folder, and one below an encoded name.
const std::array<QString, 3> kBaseUrls{QStringLiteral("http://127.0.0.1/"), QStringLiteral("http://127.0.0.1:8080/dav/"),
                                       QStringLiteral("https://drive.example/remote.php/dav/files/Ann%20Lee/")};

void checkEntry(const qm::WebDavEntry& entry, const QString& baseUrl) {
    if (!entry.path.startsWith(u'/') || entry.path == QStringLiteral("/")) violated("an entry is not below the root", entry.path);
    if (entry.isDir != entry.path.endsWith(u'/')) violated("an entry's kind and the end of its path disagree", entry.path);
    const QStringList segments = entry.path.split(u'/', Qt::SkipEmptyParts);
    for (const QString& segment : segments)
        if (!qm::isSafeEntryName(segment)) violated("an entry's path holds an unsafe segment", entry.path);
    if (segments.isEmpty() || entry.name != segments.back()) violated("an entry's name is not its last segment", entry.path);
    if (entry.isDir && entry.size != 0) violated("a folder has a size", entry.path);
    if (entry.modified && !entry.modified->isValid()) violated("an entry has an invalid time", entry.path);

    const qm::Result<QString> url = qm::remoteUrl(baseUrl, entry.path);
    if (!url) violated("a listed entry has no address", url.error().message);
    const std::optional<QString> again = qm::pathUnderBase(baseUrl, *url);
    if (again != entry.path) violated("a listed entry's address names another entry", *url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        qm::Logger::setRootLevel(qm::LogLevel::Off);  // entries left out are logged; a line per input would be most of the work
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const QString& baseUrl = kBaseUrls[data[0] % kBaseUrls.size()];
    const QByteArray answer(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const qm::Result<std::vector<qm::WebDavEntry>> entries = qm::parseFolderListing(answer, baseUrl);
    if (!entries) {
        if (entries.error().message.isEmpty()) violated("a refused listing has no reason", QString());
        return 0;
    }
    for (const qm::WebDavEntry& entry : *entries) checkEntry(entry, baseUrl);
    return 0;
}
