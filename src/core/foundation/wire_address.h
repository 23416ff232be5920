#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// Addresses that arrive in LAN records decide where this device later sends session ids and
// upload tokens, so only plain IPv4 literals are taken from the wire.

// Four decimal parts 0-255 joined by dots, without signs, blanks or leading zeros ("10.0.0.7").
bool isIpv4Literal(const QString& text);

// An IPv4 literal or "-", the placeholder of a record that has no LAN address.
bool isWireAddress(const QString& text);

// `addresses` without the entries that are not IPv4 literals; when some are dropped, one
// warning naming `recordName` says how many.
QStringList keepIpv4Addresses(const QStringList& addresses, const QString& recordName);

}  // namespace qm
