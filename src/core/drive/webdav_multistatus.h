#pragma once

#include "core/foundation/result.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace qm {

// An entry that a delete or a move could not act on, as a multistatus answer names it.
struct WebDavFailedEntry {
    QString path;  // from the drive's root, decoded; the address as sent when it lies outside the drive
    QString status;  // "403 Forbidden"

    bool operator==(const WebDavFailedEntry&) const = default;
};

// The entries of a 207 answer to DELETE or MOVE whose status is not 2xx (RFC 4918 9.6.1, 9.9.4):
// a server that could not remove or move some of a folder's contents names them there.
Result<std::vector<WebDavFailedEntry>> parseFailedEntries(const QByteArray& multistatus, const QString& baseUrl);

// In the text of every partly failed delete or move, which callers recognise.
inline constexpr const char* kFailedEntriesText = "; these failed: ";

// What a partly failed delete or move reports: `done` is "deleted" or "moved". The text names
// at most a few entries and counts the rest.
QString failedEntriesText(const QString& done, const std::vector<WebDavFailedEntry>& failed);

}  // namespace qm
