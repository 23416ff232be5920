#pragma once

#include "core/drive/pan_resp.h"
#include "core/drive/webdav_entry.h"
#include "core/drive/webdav_listing.h"
#include "core/foundation/result.h"
#include "core/net/client_request.h"
#include "core/net/http_client.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class AuthSchemeMemory;
class CurlEngine;

// Where a drive is and who signs in to it.
struct WebDavAccount {
    QString id;  // the drive's uuid; empty for a client that remembers no scheme
    QString url;  // the server's base address
    QString user;
    QString password;
};

// Cancels the one running transfer it was handed to; later requests of that transfer fail at once.
// Used on the thread that runs the transfer.
class WebDavCancelToken {
public:
    void cancel();
    bool isCancelled() const { return cancelled_; }
    void track(HttpCall call) { call_ = std::move(call); }

private:
    bool cancelled_ = false;
    HttpCall call_;
};

// The text of a cancelled request, which callers recognise.
inline constexpr const char* kRequestCancelledText = "The request was cancelled";

// A drive's requests end within 1,200 s in all; an upload or a download has no deadline and runs
// as long as its bytes flow. A listing held in memory is capped.
inline constexpr RequestBounds kDriveBounds{.connect = std::chrono::seconds(10),
                                            .idle = kTransferIdleBound,
                                            .total = std::chrono::seconds(1200),
                                            .answer = AnswerCap(kMaxListingBytes)};

// One drive's WebDAV server for one account. Cheap: a new one is made whenever one is needed.
// Answers arrive on the thread of the receiver each operation is given, and are dropped when the
// receiver is gone; the client itself may go away while its requests run. Paths are decoded, from
// the drive's root, segments separated by "/"; a segment that is not a safe name fails the
// operation before anything is sent.
class WebDavClient {
public:
    // `memory` (optional) presets the scheme the drive's server settled on before and learns it
    // from a successful `isOnline`.
    // `bounds` are the drive's own everywhere but in tests.
    WebDavClient(WebDavAccount account, std::shared_ptr<CurlEngine> engine, AuthSchemeMemory* memory = nullptr,
                 const RequestBounds& bounds = kDriveBounds);

    const QString& id() const;
    const QString& url() const;
    const QString& user() const;

    // Every further request carries Basic credentials from its first attempt.
    void setBasicAuth();
    // The scheme the server settled on so far, if it asked for one.
    std::optional<HttpAuth::Scheme> settledScheme() const;

    template <typename T>
    using Done = std::function<void(T)>;
    using Progress = std::function<void(qint64 done, qint64 total)>;  // total -1 while unknown

    // The folder's entries, without the folder itself.
    void readDir(const QString& path, QObject* receiver, Done<Result<std::vector<WebDavEntry>>> done) const;
    // Lists "/" and, on success, tells `memory` the scheme the server settled on. Never fails:
    // the answer is code 0, or -1 with the connection error in the window's language.
    void isOnline(QObject* receiver, Done<PanResp> done) const;
    // Creates the folder with the parents the server says are missing; a folder that exists
    // already counts as made, a file of that name does not. When it fails, the parents it made go.
    void mkdirAll(const QString& path, QObject* receiver, Done<Status> done) const;
    // Renames or moves without replacing what is at `to`; creates `to`'s missing parents as
    // `mkdirAll` does. A folder (`from` ending in "/") moves onto a folder address. Fails naming
    // the entries the server could not move.
    void move(const QString& from, const QString& to, QObject* receiver, Done<Status> done) const;
    // Deletes a file, or a folder with everything in it; one that is gone counts as deleted.
    // Fails naming the entries the server could not delete.
    void remove(const QString& path, QObject* receiver, Done<Status> done) const;
    // Sends the local file to `remotePath`, reporting bytes sent. It travels under a temporary
    // name in the same folder and is moved onto `remotePath` once whole, never replacing a file
    // there; on failure or cancel the temporary file goes. The body crosses once: a server whose
    // scheme is not known is asked first without it.
    void upload(const QString& localPath, const QString& remotePath, std::shared_ptr<WebDavCancelToken> cancel,
                QObject* receiver, Progress progress, Done<Status> done) const;
    // Fetches `remotePath` into `localPath` (its folders created, a file there replaced), reporting
    // bytes received; it runs as long as bytes flow. An answer longer than `listedSize` (when
    // given) or than its Content-Length fails there, naming the file.
    void download(const QString& remotePath, const QString& localPath, std::optional<qint64> listedSize,
                  std::shared_ptr<WebDavCancelToken> cancel,
                  QObject* receiver, Progress progress, Done<Status> done) const;

    struct Session;

private:
    std::shared_ptr<Session> session_;
};

}  // namespace qm
