/*
 * Gathers what a transfer worker needs to know about a drive, its account and one file into a
 * single self-contained value. It also builds the key by which transfers are assigned to workers,
 * from the same address and account that the task carries.
 */
#include "core/drive/pan_isolate_data.h"

#include "core/drive/auth_scheme_memory.h"
#include "core/foundation/json_fields.h"

namespace qm {

PanIsolateData PanIsolateData::fromPanData(const UserPanInfo& info, const QString& password,
                                           const PanLocalEntity& entity, bool isUpload,
                                           const AuthSchemeMemory& schemes) {
    PanIsolateData task;
    task.clientId = info.uuid;
    // A drive with no address of its own and none from its type gets an empty url here, not an
    // error.
    task.url = info.effectiveServerUrl().value_or(QString());
    task.user = info.account;
    task.password = password;
    task.entity = entity;
    task.isUpload = isUpload;
    // Both flags are a snapshot: a scheme learned for this drive after the task is built does not
    // reach it.
    task.isBasicAuth = schemes.isBasicAuth(info.uuid);
    task.isDigestAuth = schemes.schemeOf(info.uuid) == HttpAuth::Scheme::digest;
    return task;
}

QString PanIsolateData::fileHandlerKey() const { return getFileHandlerKey(url, user); }

QString PanIsolateData::toString() const {
    return describeRecord(QStringLiteral("PanIsolateData"),
                          OrderedJson{{"clientId", toJsonText(clientId)},
                                      {"url", toJsonText(url)},
                                      {"user", toJsonText(user)},
                                      {"entityId", entity.id},
                                      {"panPath", toJsonText(entity.panPath.value_or(QString()))},
                                      {"localPath", toJsonText(entity.localPath.value_or(QString()))},
                                      {"isUpload", isUpload},
                                      {"isBasicAuth", isBasicAuth},
                                      {"isDigestAuth", isDigestAuth}});
}

// The texts are joined as they stand, so "/dav" and "/dav/" for the user "bob" give two keys,
// "/dav#bob" and "/dav/#bob".
QString getFileHandlerKey(const QString& url, const QString& user) { return url + u'#' + user; }

}  // namespace qm
