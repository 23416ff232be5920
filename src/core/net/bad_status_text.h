#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace qm {

// How the HTTP client words an answer outside 2xx: "the server answered with status 412
// Precondition Failed". Logs keep it as it is; screens put it in the user's words.
QString badStatusText(int status, const QByteArray& reasonPhrase);

// Where in `text` a status worded by badStatusText stands (with its reason phrase), and the status.
struct BadStatusMention {
    qsizetype at = 0;
    qsizetype length = 0;
    int status = 0;
};
std::optional<BadStatusMention> findBadStatus(const QString& text);

}  // namespace qm
