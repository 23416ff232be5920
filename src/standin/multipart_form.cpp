/*
 * Finds one named field in a multipart form that is held whole in memory. The boundary comes from
 * the Content-Type header; readFormFile then walks from delimiter to delimiter and returns the
 * first part whose Content-Disposition name matches. A body that breaks off ends in the same error
 * as a missing field.
 */
#include "standin/multipart_form.h"

#include <QList>
#include <QRegularExpression>

namespace qm::standin {
namespace {

QByteArray boundaryOf(const QByteArray& contentType) {
    // The quotes are optional: boundary=ab and boundary="ab" both give ab.
    static const QRegularExpression boundary(QStringLiteral("^multipart/form-data;.*\\bboundary=\"?([^\";]+)\"?"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = boundary.match(QString::fromLatin1(contentType));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// The value of `name="..."` in a Content-Disposition header, or nothing.
std::optional<QByteArray> dispositionValue(const QByteArray& header, const QByteArray& name) {
    const QByteArray key = name + "=\"";
    qsizetype at = 0;
    while ((at = header.indexOf(key, at)) != -1) {
        // A whole parameter name: "name" must not match the end of "filename".
        if (at == 0 || header[at - 1] == ' ' || header[at - 1] == ';') {
            const qsizetype start = at + key.size();
            const qsizetype end = header.indexOf('"', start);
            if (end == -1) return std::nullopt;
            return header.mid(start, end - start);
        }
        // Steps over a match inside a longer name, as in filename="a.txt", and looks further on
        // for a whole one.
        at += key.size();
    }
    return std::nullopt;
}

}  // namespace

Result<FormFile> readFormFile(const QByteArray& contentType, const QByteArray& body, const QByteArray& fieldName) {
    const QByteArray boundary = boundaryOf(contentType);
    if (boundary.isEmpty()) return Error{QStringLiteral("the body is not a multipart form")};
    const QByteArray delimiter = "--" + boundary;
    qsizetype partStart = body.indexOf(delimiter);
    while (partStart != -1) {
        const qsizetype headersStart = partStart + delimiter.size();
        if (body.mid(headersStart, 2) == "--") break;  // the closing delimiter
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", headersStart);
        if (headersEnd == -1) break;
        // The line break before a delimiter belongs to the delimiter, so data that ends in a line
        // break of its own keeps it.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd);
        if (next == -1) break;
        const QByteArray headers = body.mid(headersStart, headersEnd - headersStart);
        FormFile file;
        std::optional<QByteArray> name;
        for (const QByteArray& line : headers.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            // Lowered just to recognise the header; the values are read from `trimmed`, so the
            // file name keeps its case.
            const QByteArray lower = trimmed.toLower();
            if (lower.startsWith("content-disposition:")) {
                name = dispositionValue(trimmed, "name");
                file.fileName = QString::fromUtf8(dispositionValue(trimmed, "filename").value_or(QByteArray()));
            }
        }
        if (name == fieldName) {
            // The 4 skips the blank line "\r\n\r\n": with headersEnd at 100 and next at 110, the
            // data is the 6 bytes from 104.
            file.data = body.mid(headersEnd + 4, next - headersEnd - 4);
            return file;
        }
        partStart = next + 2;
    }
    return Error{QStringLiteral("the form has no field \"%1\"").arg(QString::fromLatin1(fieldName))};
}

}  // namespace qm::standin
