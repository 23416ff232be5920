#include "core/lan/partial_uploads.h"

#include "core/foundation/app_paths.h"
#include "core/foundation/errno_text.h"
#include "core/foundation/exit_hooks.h"
#include "core/foundation/logger.h"
#include "core/foundation/peer_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace qm {
namespace {

const Logger partialUploadsLog(QStringLiteral("FileSaver"));

QString listsFolder() { return appSupportDir() + QStringLiteral("/partial-uploads"); }

QString listOf(qint64 pid) { return listsFolder() + QStringLiteral("/%1.list").arg(pid); }

void removeFile(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        partialUploadsLog.warning(QStringLiteral("Could not delete file ") + peerText(path), errnoText());
}

// A list longer than this is emptied as soon as no upload is being written. Emptying it after
// every upload cost the disk thread a truncation and a new block per file; the names of complete
// uploads it keeps meanwhile name no file, and the clean-up passes over them.
constexpr qint64 kListTrimBytes = 64 * 1024;

// This process's partial uploads: in memory, and one path a line in its list file.
class PartialUploads {
public:
    static PartialUploads& instance() {
        static PartialUploads* const uploads = [] {
            auto* made = new PartialUploads();  // never destroyed: the exit hook may run at any time
            registerExitHook(QStringLiteral("partly received files"), [made](QDeadlineTimer) { made->removeAll(); });
            return made;
        }();
        return *uploads;
    }

    int create(const QString& path, const std::function<int()>& make) {
        const std::lock_guard lock(mutex_);
        if (ending_) {
            errno = ECANCELED;
            return -1;
        }
        // Noted first: a process killed between the two steps leaves a listed name at worst.
        paths_.insert(path);
        append(path);
        const int fd = make();
        if (fd < 0) {
            const int failure = errno;
            paths_.erase(path);
            errno = failure;
        }
        return fd;
    }

    void done(const QString& path) {
        const std::lock_guard lock(mutex_);
        paths_.erase(path);
        if (paths_.empty() && list_ >= 0 && listBytes_ > kListTrimBytes) {
            (void)::ftruncate(list_, 0);
            listBytes_ = 0;
        }
    }

private:
    void append(const QString& path) {
        if (list_ < 0) {
            QDir().mkpath(listsFolder());
            list_ = ::open(QFile::encodeName(listOf(::getpid())).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                           0600);
        }
        if (list_ < 0) return;  // the exit still removes it; only a crash would leave it
        const QByteArray line = QFile::encodeName(path) + '\n';
        if (::write(list_, line.constData(), static_cast<size_t>(line.size())) > 0) listBytes_ += line.size();
    }

    void removeAll() {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        for (const QString& path : paths_) removeFile(path);
        paths_.clear();
        if (list_ >= 0) {
            ::close(list_);
            list_ = -1;
            ::unlink(QFile::encodeName(listOf(::getpid())).constData());
        }
    }

    std::mutex mutex_;
    std::set<QString> paths_;
    int list_ = -1;
    qint64 listBytes_ = 0;  // written to the list since it was last emptied
    bool ending_ = false;
};

// A process killed moments ago may linger as a zombie until its parent collects it; it writes
// nothing any more, so its uploads are left behind already.
bool isZombie(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');  // the name itself may hold parentheses
    if (nameEnd < 0 || nameEnd + 2 >= line.size()) return false;
    const char state = line.at(nameEnd + 2);
    return state == 'Z' || state == 'X';
}

bool isRunning(qint64 pid) {
    if (pid == ::getpid()) return true;
    const bool exists = ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    return exists && !isZombie(pid);
}

}  // namespace

QString newPartialUploadName() {
    const quint64 random = QRandomGenerator::system()->generate64();
    return QStringLiteral(".quillmoss-%1.part").arg(random, 16, 16, QLatin1Char('0'));
}

bool isPartialUploadName(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("^\\.quillmoss-[0-9a-f]{16}\\.part$"));
    return pattern.match(fileName).hasMatch();
}

int createNotedPartialUpload(const QString& path, const std::function<int()>& create) {
    return PartialUploads::instance().create(path, create);
}

void forgetPartialUpload(const QString& path) { PartialUploads::instance().done(path); }

int removeLeftoverPartialUploads() {
    int removed = 0;
    const QFileInfoList lists = QDir(listsFolder()).entryInfoList({QStringLiteral("*.list")}, QDir::Files);
    for (const QFileInfo& list : lists) {
        bool isPid = false;
        const qint64 pid = list.completeBaseName().toLongLong(&isPid);
        if (!isPid || isRunning(pid)) continue;
        QFile file(list.filePath());
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QString path = QFile::decodeName(line);
            // Only what this program names so: the list could have been changed by hand.
            if (!isPartialUploadName(QFileInfo(path).fileName()) || !QFileInfo::exists(path)) continue;
            removeFile(path);
            ++removed;
        }
        file.close();
        QFile::remove(list.filePath());
    }
    if (removed > 0) partialUploadsLog.info(QStringLiteral("Removed %1 partly received file(s) left by an earlier run").arg(removed));
    return removed;
}

}  // namespace qm
