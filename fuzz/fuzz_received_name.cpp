// Feeds any offered file name to the function that turns it into a file below the destination
// folder. Whatever the name, the file made must lie inside the destination (or the name is
// refused); the same name offered twice must give a second, distinct file inside it, unless the
// numbered name no longer fits the file system's limit on a name.
#include "core/foundation/file_names.h"
#include "core/foundation/logger.h"
#include "core/lan/received_file.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

[[noreturn]] void violated(const char* what, const QString& detail) {
    std::fprintf(stderr, "property violated: %s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

// The destination lies in a folder of its own; the parent catches anything that escapes by one.
struct Sandbox {
    QTemporaryDir root;
    QString destination;

    Sandbox() {
        if (!root.isValid()) violated("no temporary folder", root.errorString());
        destination = root.filePath(QStringLiteral("destination"));
    }

    void reset() const {
        QDir(root.path()).removeRecursively();
        QDir().mkpath(destination);
    }
    // Whether anything but the destination appeared beside it.
    bool somethingEscaped() const {
        return QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size() != 1;
    }
};

void checkCreated(const Sandbox& sandbox, const qm::CreatedFile& file) {
    ::close(file.fd);
    const QFileInfo info(file.path);
    if (info.isSymLink() || !info.isFile()) violated("the created path is not a plain file", file.path);
    const QString canonicalFile = info.canonicalFilePath();
    const QString canonicalRoot = QFileInfo(sandbox.destination).canonicalFilePath();
    if (!canonicalFile.startsWith(canonicalRoot + u'/')) violated("the created file is outside the destination", file.path);
}

// A numbered name stays one plain name: no separator, never "." or "..", never empty.
void checkNumberedName(const QString& name) {
    const QString numbered = qm::withCount(name, 2);
    if (numbered.isEmpty() || numbered.contains(u'/') || numbered == QStringLiteral(".") || numbered == QStringLiteral(".."))
        if (!(name.isEmpty() || name.contains(u'/') || name == QStringLiteral(".") || name == QStringLiteral("..")))
            violated("a numbered name left the folder", numbered);
}

// Near the file system's 255-byte limit on a name the numbered name may not fit, and a refusal of
// the second offer is then the sound answer.
bool numberedNameFits(const QString& createdPath) {
    constexpr qsizetype kMaxNameBytes = 255;
    return qm::withCount(QFileInfo(createdPath).fileName(), 2).toUtf8().size() <= kMaxNameBytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Sandbox sandbox = [] {
        qm::Logger::setRootLevel(qm::LogLevel::Off);  // a log line per input would be most of the work
        return Sandbox();
    }();
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    sandbox.reset();
    checkNumberedName(name);
    const qm::Result<qm::CreatedFile> first = qm::createReceivedFile(sandbox.destination, name);
    if (first) {
        checkCreated(sandbox, *first);
        const qm::Result<qm::CreatedFile> second = qm::createReceivedFile(sandbox.destination, name);
        if (!second) {
            if (numberedNameFits(first->path)) violated("a taken name found no free numbered name", name);
        } else {
            checkCreated(sandbox, *second);
            if (second->path == first->path) violated("a taken name was given out twice", second->path);
        }
    }
    if (sandbox.somethingEscaped()) violated("a file or folder appeared outside the destination", name);
    return 0;
}
