#pragma once

#include "core/foundation/result.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class QLocalServer;
class QLocalSocket;

namespace qm {

// One entry of the file managers' context menu.
struct ContextMenuEntry {
    QString key;
    QString title;
};

// The program's two entries: add the chosen file or folder to the pending-send list, and the
// same while bringing the window forward; titled in the current language.
std::vector<ContextMenuEntry> contextMenuEntries();

// The menu commands of the command line:
//   --register-context-menu KEY TITLE   write the entry (then the process exits)
//   --unregister-context-menu KEY       remove it (then the process exits)
//   --context-menu KEY PATH             the entry KEY was chosen on PATH (what the entries run)
struct ContextMenuCommand {
    enum class Kind { registerEntry, unregisterEntry, chosen };
    Kind kind = Kind::chosen;
    QString key;
    QString title;  // registerEntry only
    QString path;   // chosen only
};

// A key is 1 to 64 letters, digits and "_": it becomes part of a file name.
bool isContextMenuKey(const QString& key);
// A title is not blank and has no control characters: it becomes a line of a desktop file.
bool isContextMenuTitle(const QString& title);

// The desktop files that make an entry appear: a KDE service menu and a file-manager action,
// both under the user's data folder.
QStringList contextMenuEntryFiles(const QString& key);

class SystemContextMenus {
public:
    // Writes both entries for the running executable; logs and yields whether it worked.
    static bool registerMenus();
    // Removes both entries; yields whether none is left.
    static bool unregisterMenus();

    // Writes or removes one entry's files.
    static Status writeEntry(const ContextMenuEntry& entry, const QString& executable);
    static Status removeEntry(const QString& key);

};

// Where a started program hands a chosen entry to the running one: a local socket only this
// user can reach, in the user's runtime folder.
QString contextMenuSocketPath();

// Hands the entry to the running program; an error when none listens.
Status deliverContextMenuEntry(const QString& key, const QString& path);

// The running program's end of the socket: announces each entry handed over.
class ContextMenuReceiver : public QObject {
    Q_OBJECT
public:
    explicit ContextMenuReceiver(QObject* parent = nullptr);
    ~ContextMenuReceiver() override;

    Status listen();

signals:
    void entryChosen(const QString& key, const QString& path);

private:
    void readFrom(QLocalSocket* socket);

    QLocalServer* server_;
};

}  // namespace qm
