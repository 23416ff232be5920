#pragma once

#include <QByteArray>
#include <QString>

namespace qm {

// Digests and message authentication over raw bytes (OpenSSL). The results are raw bytes; use
// QByteArray::toHex for the text forms.
QByteArray md5(const QByteArray& data);
QByteArray sha256(const QByteArray& data);
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data);

// The MD5 digest of a text's UTF-8 bytes as 32 lower-case hexadecimal digits. Forms the device
// id, the conversation key and part of the backend's sign header.
class Md5Utils {
public:
    static QString generateMd5(const QString& text);
};

}  // namespace qm
