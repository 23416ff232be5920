/*
 * Puts the program's entries into file managers' context menus and carries a chosen entry to the
 * running program. Each entry becomes two desktop files whose Exec line starts the program with
 * the entry's key and the chosen path. `deliverContextMenuEntry` sends such a pair as one line of
 * JSON over a local socket, where `ContextMenuReceiver` reads it and emits `entryChosen`. The same
 * key check guards the writing, the removing and the receiving.
 */
#include "ui/window/system_context_menus.h"

#include "core/foundation/logger.h"
#include "core/i18n/translations.h"
#include "ui/window/desktop_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>

namespace qm {
namespace {

const Logger systemContextMenusLog(QStringLiteral("SystemContextMenus"));

const QString kChosenCommand = QStringLiteral("--context-menu");

// Applies to each wait separately, so connecting, writing and closing can together wait up to 3000
// ms.
constexpr int kDeliveryWaitMs = 1000;
// 64 * 1024 = 65536 bytes, used both for one line read and for the unread rest of a connection.
constexpr qint64 kMaxMessageBytes = 64 * 1024;

// The placeholder is appended after the quoting: passed as an argument, its % would be doubled and
// the file manager would no longer replace it.
QString chosenCommandLine(const QString& executable, const QString& key) {
    // %f: the file manager puts the chosen path there.
    return desktopExecLine(executable, {kChosenCommand, key}) + QStringLiteral(" %f");
}

}  // namespace

// The pattern is built once, at the first call. Slashes and dots do not match, so `../x` is
// refused and a key cannot name another folder.
bool isContextMenuKey(const QString& key) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return pattern.match(key).hasMatch();
}

bool isContextMenuTitle(const QString& title) {
    if (title.trimmed().isEmpty()) return false;
    // A line break is a control character too; in a title it would end the Name line and start
    // another one.
    return std::none_of(title.begin(), title.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// The keys are fixed, but the titles are looked up at each call. Files already written keep the
// title they were given until they are written again.
std::vector<ContextMenuEntry> contextMenuEntries() {
    return {
        {QStringLiteral("add_to_kvo"), t().homeScreens.addToQuillmoss()},
        {QStringLiteral("add_to_kvo_and_open"), t().homeScreens.addToQuillmossAndOpen()},
    };
}

// The order matters, because `writeEntry` picks by index: 0 is the KDE service menu, 1 the
// file-manager action. For the key `add_to_kvo` both are called `quillmoss-add_to_kvo.desktop`.
QStringList contextMenuEntryFiles(const QString& key) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString name = QStringLiteral("/quillmoss-") + key + QStringLiteral(".desktop");
    return {data + QStringLiteral("/kio/servicemenus") + name, data + QStringLiteral("/file-manager/actions") + name};
}

// Checks key and title before touching the disk, then stops at the first file that cannot be
// written. If the second one fails, the first stays; a later call replaces it whole.
Status SystemContextMenus::writeEntry(const ContextMenuEntry& entry, const QString& executable) {
    if (!isContextMenuKey(entry.key) || !isContextMenuTitle(entry.title)) return Error{QStringLiteral("invalid entry ") + entry.key};
    const QString exec = QStringLiteral("Exec=") + chosenCommandLine(executable, entry.key);
    const QString name = QStringLiteral("Name=") + entry.title;
    const QString icon = QStringLiteral("Icon=folder-download");
    const QStringList files = contextMenuEntryFiles(entry.key);

    // KDE's file manager: a service menu for files and folders.
    if (!writeDesktopFile(files[0], {{QStringLiteral("Desktop Entry"),
                                      {QStringLiteral("Type=Service"), QStringLiteral("MimeType=all/all;"),
                                       QStringLiteral("Actions=choose;"),
                                       QStringLiteral("X-KDE-ServiceTypes=KonqPopupMenu/Plugin")}},
                                     {QStringLiteral("Desktop Action choose"), {name, icon, exec}}})) {
        return Error{QStringLiteral("cannot write ") + files[0]};
    }
    // KDE runs only service menus the user may execute.
    QFile::setPermissions(files[0], QFile::permissions(files[0]) | QFile::ExeOwner);

    // File managers that read file-manager actions.
    if (!writeDesktopFile(files[1], {{QStringLiteral("Desktop Entry"),
                                      {QStringLiteral("Type=Action"), name, icon,
                                       QStringLiteral("Profiles=profile-zero;")}},
                                     {QStringLiteral("X-Action-Profile profile-zero"),
                                      {QStringLiteral("Name=Default profile"), QStringLiteral("MimeTypes=all/all;"),
                                       exec}}})) {
        return Error{QStringLiteral("cannot write ") + files[1]};
    }
    return {};
}

Status SystemContextMenus::removeEntry(const QString& key) {
    if (!isContextMenuKey(key)) return Error{QStringLiteral("invalid entry key ") + key};
    for (const QString& file : contextMenuEntryFiles(key)) {
        // A file that is already absent counts as removed, so removing an entry twice succeeds.
        if (QFile::exists(file) && !QFile::remove(file)) return Error{QStringLiteral("cannot remove ") + file};
    }
    return {};
}

bool SystemContextMenus::registerMenus() {
    const QString executable = QCoreApplication::applicationFilePath();
    systemContextMenusLog.info(QStringLiteral("executable: ") + executable);
    for (const ContextMenuEntry& entry : contextMenuEntries()) {
        // The first failure ends the registration; entries written before it stay.
        const Status written = writeEntry(entry, executable);
        if (!written.ok()) {
            systemContextMenusLog.info(QStringLiteral("register system context menu error: ") + written.error().message);
            return false;
        }
    }
    systemContextMenusLog.info(QStringLiteral("register system context menu success"));
    return true;
}

bool SystemContextMenus::unregisterMenus() {
    bool allRemoved = true;
    // `removeEntry` stands left of && so that it runs for every entry, even after an earlier one
    // failed.
    for (const ContextMenuEntry& entry : contextMenuEntries()) allRemoved = removeEntry(entry.key).ok() && allRemoved;
    return allRemoved;
}

QString contextMenuSocketPath() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/quillmoss-context-menu");
}

Status deliverContextMenuEntry(const QString& key, const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(contextMenuSocketPath());
    if (!socket.waitForConnected(kDeliveryWaitMs)) return Error{socket.errorString()};
    // Compact JSON holds no raw line break, since one inside a path is escaped as \n. The line
    // break added at the end therefore marks the end of the message for the receiver.
    const QByteArray message =
        QJsonDocument(QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("path"), path}}).toJson(QJsonDocument::Compact) + '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(kDeliveryWaitMs)) return Error{socket.errorString()};
    socket.disconnectFromServer();
    // The message is already written, so the outcome of this wait does not change the result.
    // Success means the bytes were handed over, not that the receiver accepted the key.
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kDeliveryWaitMs);
    return {};
}

ContextMenuReceiver::ContextMenuReceiver(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    // Has to be set before `listen`, which creates the socket with these access rights.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // Takes every connection waiting at this moment; each socket then deletes itself once it
        // is disconnected.
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        }
    });
}

ContextMenuReceiver::~ContextMenuReceiver() = default;

Status ContextMenuReceiver::listen() {
    const QString path = contextMenuSocketPath();
    // A socket file left by a program that ended without closing it.
    QLocalServer::removeServer(path);
    if (!server_->listen(path)) return Error{server_->errorString()};
    return {};
}

// Runs at each arrival of data, which may come in pieces: only complete lines are taken, and an
// unfinished one stays buffered for the next signal. Text that is not a JSON object yields an
// empty key, fails the check and is dropped without an answer.
void ContextMenuReceiver::readFrom(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        const QJsonObject message = QJsonDocument::fromJson(socket->readLine(kMaxMessageBytes).trimmed()).object();
        const QString key = message.value(QStringLiteral("key")).toString();
        const QString path = message.value(QStringLiteral("path")).toString();
        if (isContextMenuKey(key) && !path.isEmpty()) emit entryChosen(key, path);
    }
    // What is left here has no line break yet. Above 65536 bytes the connection is cut, so a line
    // without end cannot keep filling memory.
    if (socket->bytesAvailable() > kMaxMessageBytes) socket->abort();
}

}  // namespace qm
