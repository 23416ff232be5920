/*
 * Manages the files a download uses on disk: an empty file that holds the final name and a hidden
 * part file that receives the data. The part file's name is computed from the target's file name,
 * so each function finds it again without any record. A download is reserved first, then either
 * finished by a rename or removed; the folder-wide cleanup handles what an ended program left
 * behind.
 */
#include "core/drive/pan_download_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>

namespace qm {
namespace {

const QString kPartPrefix = QStringLiteral(".quillmoss-");
const QString kPartSuffix = QStringLiteral(".part");

QString partName(const QString& fileName) {
    // The first 24 hex digits of the SHA-256 keep the name at 40 characters: 11 for the prefix, 24
    // for the digest and 5 for the suffix.
    const QByteArray digest = QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return kPartPrefix + QString::fromLatin1(digest) + kPartSuffix;
}

}  // namespace

QString downloadPartPath(const QString& localPath) {
    const QFileInfo target(localPath);
    // The part file shares the target's folder, which keeps the final rename within one directory.
    return target.absolutePath() + u'/' + partName(target.fileName());
}

Status reserveDownloadPart(const QString& localPath) {
    QFile part(downloadPartPath(localPath));
    // Truncate empties a part file left by an earlier download of the same name, so old bytes
    // cannot mix with new ones.
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Error{QStringLiteral("cannot create %1: %2").arg(part.fileName(), part.errorString()), ErrorKind::localFile};
    return {};
}

Status finishDownload(const QString& localPath, const std::optional<QDateTime>& modified) {
    const QString partPath = downloadPartPath(localPath);
    if (modified) {
        QFile part(partPath);
        // A time the system cannot set leaves the download's own; the file is whole either way.
        if (part.open(QIODevice::ReadWrite)) part.setFileTime(*modified, QFileDevice::FileModificationTime);
    }
    // Replaces the empty file that reserved the name when the record was written.
    if (std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(localPath).constData()) != 0)
        return Error{QStringLiteral("cannot move the downloaded file to %1").arg(localPath), ErrorKind::localFile};
    return {};
}

void removeUnfinishedDownload(const QString& localPath) {
    QFile::remove(downloadPartPath(localPath));
    // The name was reserved by an empty file; nothing arrived, so it goes too.
    const QFileInfo reserved(localPath);
    // A file with content is not the placeholder and stays.
    if (reserved.exists() && reserved.isFile() && reserved.size() == 0) QFile::remove(localPath);
}

void removeUnfinishedDownloads(const QString& folder) {
    const QDir dir(folder);
    // The Hidden filter is needed because names starting with a dot are left out of listings on
    // Unix.
    const QStringList parts = dir.entryList({kPartPrefix + u'*' + kPartSuffix}, QDir::Files | QDir::Hidden);
    if (parts.isEmpty()) return;
    const QSet<QString> stale(parts.begin(), parts.end());
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        // Hashing each empty file's name shows whether its part file is here; an empty file
        // without one is left alone. Part files themselves are left to the loop below.
        if (file.size() == 0 && stale.contains(partName(file.fileName())) && !stale.contains(file.fileName()))
            QFile::remove(file.filePath());
    }
    // Part files go last: they identify the placeholders, so a cleanup cut short before this point
    // can be repeated.
    for (const QString& part : parts) QFile::remove(dir.filePath(part));
}

}  // namespace qm
