#include "core/lan/lan_logs.h"

#include "core/net/log_masking.h"

namespace qm {

QString LogEntry::toString() const {
    return QStringLiteral("LogEntry(timestamp: %1, log: %2)").arg(timestamp.toString(Qt::ISODateWithMs), log);
}

LanLogNotifier::LanLogNotifier(const QString& loggerName, QObject* parent)
    : Notifier<QList<LogEntry>>({}, parent), log_(loggerName) {}

void LanLogNotifier::addLogs(const QStringList& lines) {
    // In place, and one reading of the local time (which may reread the time zone file): the
    // transfer client writes ten lines per file.
    const QDateTime now = QDateTime::currentDateTime();
    edit([&](QList<LogEntry>& entries) {
        for (const QString& line : lines) {
            const QString masked = maskSecrets(line);
            log_.info(masked);
            if (entries.size() == kMaxEntries) entries.removeFirst();
            entries.append(LogEntry{now, masked});
        }
        return !lines.isEmpty();
    });
}

void LanLogNotifier::clear() { setState({}); }

}  // namespace qm
