#include "core/lan/lan_logs.h"

#include "core/net/log_masking.h"

namespace qm {

QString LogEntry::toString() const {
    return QStringLiteral("LogEntry(timestamp: %1, log: %2)").arg(timestamp.toString(Qt::ISODateWithMs), log);
}

LanLogNotifier::LanLogNotifier(const QString& loggerName, QObject* parent)
    : Notifier<QList<LogEntry>>({}, parent), log_(loggerName) {}

void LanLogNotifier::addLog(const QString& text) {
    const QString masked = maskSecrets(text);
    log_.info(masked);
    QList<LogEntry> entries = state();
    entries.append(LogEntry{QDateTime::currentDateTime(), masked});
    if (entries.size() > kMaxEntries) entries.remove(0, entries.size() - kMaxEntries);
    setState(std::move(entries));
}

void LanLogNotifier::clear() { setState({}); }

}  // namespace qm
