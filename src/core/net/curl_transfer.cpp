/*
 * Carries one HTTP request through libcurl and turns its end into one result. `prepare` opens the
 * body file and sets the options of the easy handle; libcurl then calls the static callbacks,
 * which reach the transfer through `self`, feed the body, collect the answer and tell the
 * progress. A callback that has to stop the transfer stores its own failure and returns a value
 * that makes libcurl give up. `finish` looks at those stored failures before libcurl's code, while
 * `fail` ends the transfer from outside; `finished_` lets only the first of the two report.
 */
#include "core/net/curl_transfer.h"

#include "core/foundation/logger.h"
#include "core/net/bad_status_text.h"
#include "core/net/peer_certificate.h"

#include <QUrl>

#include <openssl/ssl.h>

#include <algorithm>
#include <cstring>

namespace qm {
namespace {

const Logger peerCheckLog(QStringLiteral("HttpClient"));

constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// How much of a body file libcurl reads at a time (its largest upload buffer). A smaller file gets
// a buffer of its own size (libcurl raises it to its least): every upload allocates its buffer anew.
constexpr long kFileUploadBlock = 2L * 1024 * 1024;

// A redirect is no success either: `prepare` does not ask libcurl to follow it, so a 302 ends as a
// bad status.
bool isSuccess(long status) { return status >= 200 && status <= 299; }

// Sorts the codes for which no callback stored a failure of its own; `finish` handles time-outs
// before it gets here.
HttpFailure::Kind failureKind(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return HttpFailure::Kind::timeout;
    case CURLE_ABORTED_BY_CALLBACK: return HttpFailure::Kind::cancelled;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpFailure::Kind::invalidRequest;
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR: return HttpFailure::Kind::file;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    // The connection closed before the announced length had arrived.
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return HttpFailure::Kind::connectionCut;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS: return HttpFailure::Kind::certificate;
    // Refused, without a route, a name that did not resolve, and whatever else kept the answer
    // away: never reached.
    default: return HttpFailure::Kind::unreachable;
    }
}

long authMask(HttpAuth::Scheme scheme) {
    switch (scheme) {
    case HttpAuth::Scheme::basic: return CURLAUTH_BASIC;
    case HttpAuth::Scheme::digest: return CURLAUTH_DIGEST;
    case HttpAuth::Scheme::basicOrDigest: return CURLAUTH_BASIC | CURLAUTH_DIGEST;
    case HttpAuth::Scheme::any: return CURLAUTH_ANY;
    }
    return CURLAUTH_ANY;
}

}  // namespace

CurlTransfer::CurlTransfer(TransferSettings settings, Done done, Progress progress)
    : settings_(std::move(settings)), done_(std::move(done)), progress_(std::move(progress)), easy_(makeCurlEasy()) {
    // Read from `settings_`, because the parameter has already been moved from.
    response_.url = settings_.request.url;
}

std::optional<HttpFailure> CurlTransfer::prepare() {
    CURL* e = easy_.get();
    if (!e) return HttpFailure{HttpFailure::Kind::invalidRequest, QStringLiteral("no HTTP handle could be made"), {}};
    const ClientRequest& request = settings_.request;
    lastProgress_ = std::chrono::steady_clock::now();  // the first report after one interval

    qint64 bodySize = 0;
    if (const auto* file = std::get_if<FileBody>(&request.body)) {
        bodyFile_ = std::make_unique<QFile>(file->path);
        // Unbuffered: libcurl asks for large blocks, which go straight from the file.
        if (!bodyFile_->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return HttpFailure{HttpFailure::Kind::file,
                               QStringLiteral("cannot read %1: %2").arg(file->path, bodyFile_->errorString()), {}};
        // This size becomes the Content-Length, and `onRead` holds the file to it even if it
        // changes later.
        bodySize = bodyFile_->size();
        if (file->expectedSize && *file->expectedSize != bodySize)
            return HttpFailure{HttpFailure::Kind::file,
                               QStringLiteral("%1 changed size since it was chosen: %2 bytes then, %3 bytes now")
                                   .arg(file->path)
                                   .arg(*file->expectedSize)
                                   .arg(bodySize),
                               {}};
    } else if (const auto* bytes = std::get_if<QByteArray>(&request.body)) {
        bodySize = bytes->size();
    }

    const QByteArray url = request.url.toUtf8();
    // Set apart from the other options so that a refusal can name the address. libcurl copies
    // strings, so the local `url` may go away; it parses the address only when the transfer
    // starts, and a malformed one then fails as `invalidRequest`.
    if (curl_easy_setopt(e, CURLOPT_URL, url.constData()) != CURLE_OK)
        return HttpFailure{HttpFailure::Kind::invalidRequest, QStringLiteral("not a usable address: %1").arg(request.url), {}};
    CurlOptions options(e);
    // The handle keeps this pointer here and in the callback data below, so the transfer must stay
    // at one address while libcurl uses it.
    options.set(CURLOPT_PRIVATE, this);
    // Keeps libcurl from using signals for time-outs, which do not go together with several
    // threads.
    options.set(CURLOPT_NOSIGNAL, 1L);
    // Not copied: libcurl writes its detailed message into this member, and `failureText` reads it
    // after the end.
    options.set(CURLOPT_ERRORBUFFER, errorBuffer_);
    options.set(CURLOPT_PROTOCOLS_STR, "http,https");
    configureBounds(options);
    // The asterisk matches every host, so proxies named in the environment are passed over as
    // well.
    if (settings_.bypassProxy) options.set(CURLOPT_NOPROXY, "*");

    options.set(CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    options.set(CURLOPT_HEADERDATA, this);
    options.set(CURLOPT_WRITEFUNCTION, &CurlTransfer::onWrite);
    options.set(CURLOPT_WRITEDATA, this);
    // Progress calls are off by default; without this `onProgress` would never run.
    options.set(CURLOPT_NOPROGRESS, 0L);
    options.set(CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    options.set(CURLOPT_XFERINFODATA, this);

    bodySize_ = bodySize;
    // May already add lines to `headerList_`, so it has to come before the list is handed to
    // libcurl below.
    bool headersTaken = configureMethodAndBody(options, bodySize);
    for (const auto& [name, value] : request.headers) headersTaken = headerList_.append((name + ": " + value).constData()) && headersTaken;
    if (!headersTaken)
        return HttpFailure{HttpFailure::Kind::invalidRequest, QStringLiteral("the request headers could not be set"), {}};
    // libcurl keeps the pointer and does not copy the list, so the list is a member. It is set
    // after the last append because an empty list has no first element to point to yet.
    options.set(CURLOPT_HTTPHEADER, headerList_.get());

    if (request.auth) {
        options.set(CURLOPT_HTTPAUTH, authMask(request.auth->scheme));
        const QByteArray user = request.auth->user.toUtf8();
        const QByteArray password = request.auth->password.toUtf8();
        options.set(CURLOPT_USERNAME, user.constData());  // copied by libcurl
        options.set(CURLOPT_PASSWORD, password.constData());
    }
    configureTls(options);
    // One check covers the helpers too, since they set their options through the same `options`
    // object, which keeps the first refusal.
    if (const std::optional<QString> refusal = options.refusal())
        return HttpFailure{HttpFailure::Kind::invalidRequest, *refusal, {}};
    return std::nullopt;
}

void CurlTransfer::configureBounds(CurlOptions& options) {
    const RequestBounds& bounds = settings_.bounds;
    // A bound that is not set leaves libcurl's own default in force.
    if (bounds.connect.isSet()) options.set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(bounds.connect.value().count()));
    if (bounds.total.isSet()) options.set(CURLOPT_TIMEOUT_MS, static_cast<long>(bounds.total.value().count()));
    if (bounds.idle.isSet()) {
        // libcurl counts the bytes of both directions over the last seconds, in whole seconds.
        const auto seconds = std::max<long>(1, static_cast<long>((bounds.idle.value().count() + 999) / 1000));
        // Rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2, and 200 ms gives 1.
        // The least is 1, because 0 would switch the check off. Less than one byte per second over
        // that time ends the transfer as timed out.
        options.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        options.set(CURLOPT_LOW_SPEED_TIME, seconds);
    }
}

bool CurlTransfer::configureMethodAndBody(CurlOptions& options, qint64 bodySize) {
    const ClientRequest& request = settings_.request;
    const QByteArray method = request.method.toUpper();
    // A GET that has a body goes on below: it is set up like a POST and gets its method name back
    // at the end.
    if (method == "GET" && !request.hasBody()) {
        options.set(CURLOPT_HTTPGET, 1L);
        return true;
    }
    // Tells libcurl that no body follows the headers; with the method name alone it would wait for
    // the announced length. A body given with a HEAD request is not sent.
    if (method == "HEAD") {
        options.set(CURLOPT_NOBODY, 1L);
        return true;
    }
    bool headersTaken = true;
    // POST and PUT without a body still announce a length of 0, while a DELETE without one sends
    // no body fields at all.
    const bool sendsBody = request.hasBody() || method == "POST" || method == "PUT";
    if (sendsBody) {
        options.set(CURLOPT_POST, 1L);
        // The explicit size lets a body in memory contain zero bytes, which would otherwise end
        // it, and gives a file body its Content-Length.
        options.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodySize));
        if (const auto* bytes = std::get_if<QByteArray>(&request.body)) {
            // Not copied by libcurl: the bytes must stay unchanged in `settings_` until the
            // transfer ends.
            options.set(CURLOPT_POSTFIELDS, bytes->constData());
        } else if (bodyFile_) {
            // A 300 KiB file gets a buffer of 300 KiB, a 10 MiB file one of 2 MiB.
            options.set(CURLOPT_UPLOAD_BUFFERSIZE, static_cast<long>(std::min<qint64>(bodySize, kFileUploadBlock)));
            // Without POSTFIELDS libcurl asks this function for the body piece by piece.
            options.set(CURLOPT_READFUNCTION, &CurlTransfer::onRead);
            options.set(CURLOPT_READDATA, this);
            // Lets libcurl go back to the start when the body has to be sent again, as after an
            // authentication round.
            options.set(CURLOPT_SEEKFUNCTION, &CurlTransfer::onSeek);
            options.set(CURLOPT_SEEKDATA, this);
        } else {
            // An explicit empty body, so that libcurl does not turn to a read function, for which
            // none is set here.
            options.set(CURLOPT_POSTFIELDS, "");
        }
        // libcurl would otherwise add a form Content-Type and wait for "100 Continue".
        if (!request.header("Content-Type")) headersTaken = headerList_.append("Content-Type:");
        // A name with nothing after the colon removes the header. The append stands first so that
        // it runs even when the one before it failed.
        headersTaken = headerList_.append("Expect:") && headersTaken;
    }
    // Changes only the word in the request line; how the body is handled was settled by the
    // options above.
    if (method != "POST") options.set(CURLOPT_CUSTOMREQUEST, method.constData());
    return headersTaken;
}

void CurlTransfer::configureTls(CurlOptions& options) {
    const TlsSettings& tls = settings_.tls;
    // Without HTTPS there is no certificate to compare, so the fingerprint is not looked at.
    if (settings_.request.peerFingerprint && settings_.request.url.startsWith(QStringLiteral("https:"), Qt::CaseInsensitive)) {
        // Checked once the connection stands, new or reused, and before the request goes out.
        options.set(CURLOPT_PREREQFUNCTION, &CurlTransfer::onConnected);
        options.set(CURLOPT_PREREQDATA, this);
    }
    if (!tls.verifyPeer) {
        // LAN peers present self-signed certificates: a peer known by its fingerprint is held to it
        // once connected (see onConnected); no authority vouches for any of them.
        options.set(CURLOPT_SSL_VERIFYPEER, 0L);
        options.set(CURLOPT_SSL_VERIFYHOST, 0L);
    }
    if (tls.verifyPeer && !tls.trustedCaPem.isEmpty()) {
        // The blob itself is a local, but COPY makes libcurl keep its own bytes; it does not write
        // through the pointer, which is why the const may be cast away. Without own authorities
        // libcurl's built-in ones apply.
        curl_blob authorities{const_cast<char*>(tls.trustedCaPem.constData()),
                              static_cast<size_t>(tls.trustedCaPem.size()), CURL_BLOB_COPY};
        options.set(CURLOPT_CAINFO_BLOB, &authorities);
    }
    // The client certificate is offered only together with its key; one without the other is left
    // out.
    if (!tls.certificatePem.isEmpty() && !tls.privateKeyPem.isEmpty()) {
        curl_blob certificate{const_cast<char*>(tls.certificatePem.constData()),
                              static_cast<size_t>(tls.certificatePem.size()), CURL_BLOB_COPY};
        curl_blob key{const_cast<char*>(tls.privateKeyPem.constData()), static_cast<size_t>(tls.privateKeyPem.size()),
                      CURL_BLOB_COPY};
        options.set(CURLOPT_SSLCERT_BLOB, &certificate);
        options.set(CURLOPT_SSLCERTTYPE, "PEM");
        options.set(CURLOPT_SSLKEY_BLOB, &key);
        options.set(CURLOPT_SSLKEYTYPE, "PEM");
    }
}

// Called once for each header line, which is not null-terminated. It must answer the full
// untrimmed length, as libcurl takes another number for a failed write.
size_t CurlTransfer::onHeader(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    const size_t length = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(length)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new answer (after "100 Continue" or an authentication round) replaces the last one.
        if (t->answerStatus_ == 401) {
            QByteArrayList challenges;
            for (const auto& [name, value] : t->response_.headers)
                if (name.compare("WWW-Authenticate", Qt::CaseInsensitive) == 0) challenges.append(value);
            if (!challenges.isEmpty()) t->response_.authChallenge = challenges.join(", ");
        }
        // "HTTP/1.1 405 Method Not Allowed": the code after the first blank, the phrase after the second.
        const qsizetype codeStart = line.indexOf(' ') + 1;
        // In the example the blanks stand at 8 and 12, so the code is the 3 characters from 9 and
        // the phrase starts at 13. "HTTP/2 200" has no second blank: the code runs to the end and
        // the phrase is empty.
        const qsizetype codeEnd = line.indexOf(' ', codeStart);
        t->answerStatus_ = line.mid(codeStart, codeEnd < 0 ? -1 : codeEnd - codeStart).toInt();
        t->response_.reasonPhrase = codeEnd < 0 ? QByteArray() : line.mid(codeEnd + 1);
        t->response_.headers.clear();
        // The body of a 401 must not end up in front of the real one, and the choice between file
        // and memory depends on the new status. An open file is left as it is.
        if (!t->responseFile_) {
            t->response_.body.clear();
            t->sinkChosen_ = false;
        }
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        // Only the first colon splits, so "Date: 10:30" keeps the value "10:30". The blank line
        // that ends the headers has no colon and adds nothing.
        t->response_.headers.emplace_back(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    return length;
}

size_t CurlTransfer::onWrite(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    const size_t length = size * count;
    // Chosen at the first bytes of an answer, when its status is known: an error page goes to
    // memory even if a response file was asked for.
    if (!t->sinkChosen_) {
        t->sinkChosen_ = true;
        const std::optional<QString>& path = t->settings_.request.responseFile;
        if (path && isSuccess(t->responseCode())) {
            t->responseFile_ = std::make_unique<QFile>(*path);
            if (!t->responseFile_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                t->sinkFailure_ = HttpFailure{HttpFailure::Kind::file,
                                              QStringLiteral("cannot write %1: %2").arg(*path, t->responseFile_->errorString()),
                                              {}};
                // Answering fewer bytes than were given makes libcurl stop with a write error;
                // `finish` then reports the stored failure, which names the file.
                return 0;
            }
        }
    }
    if (t->responseFile_) {
        const std::optional<qint64>& limit = t->settings_.request.responseFileLimit;
        // Checked before writing, so the file never grows past the limit: at 90 of 100 bytes a
        // piece of 10 is taken and one of 11 refused.
        if (limit && t->responseFile_->pos() + static_cast<qint64>(length) > *limit) {
            t->sinkFailure_ = HttpFailure{
                HttpFailure::Kind::tooLarge,
                QStringLiteral("the answer is longer than the %1 bytes announced for %2").arg(*limit).arg(t->responseFile_->fileName()),
                {}};
            return 0;
        }
        if (t->responseFile_->write(data, static_cast<qint64>(length)) != static_cast<qint64>(length)) {
            t->sinkFailure_ = HttpFailure{HttpFailure::Kind::file,
                                          QStringLiteral("cannot write %1: %2")
                                              .arg(t->responseFile_->fileName(), t->responseFile_->errorString()),
                                          {}};
            return 0;
        }
    } else {
        // This cap holds for answers kept in memory; one written to a file is bounded only by
        // `responseFileLimit`.
        const AnswerCap& cap = t->settings_.bounds.answer;
        if (t->response_.body.size() + static_cast<qint64>(length) > cap.bytes) {
            t->sinkFailure_ = HttpFailure{
                HttpFailure::Kind::tooLarge,
                QStringLiteral("the answer is larger than the limit of %1 (%2 bytes)").arg(cap.toString()).arg(cap.bytes),
                {}};
            return 0;
        }
        t->response_.body.append(data, static_cast<qsizetype>(length));
    }
    return length;
}

size_t CurlTransfer::onRead(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<CurlTransfer*>(self);
    // Never more than the announced length, whatever the file does meanwhile.
    const qint64 wanted = std::min(static_cast<qint64>(size * count), t->bodySize_ - t->bodyRead_);
    // All announced bytes are out; 0 tells libcurl that the body ends here.
    if (wanted == 0) return 0;
    const qint64 read = t->bodyFile_->read(data, wanted);
    // Bytes are still owed at this point, so an end of file is as much a failure as a read error.
    if (read <= 0) {
        t->bodyFailure_ = HttpFailure{
            HttpFailure::Kind::file,
            read < 0 ? QStringLiteral("cannot read %1: %2").arg(t->bodyFile_->fileName(), t->bodyFile_->errorString())
                     : QStringLiteral("%1 shrank while it was sent: %2 of %3 bytes were there")
                           .arg(t->bodyFile_->fileName())
                           .arg(t->bodyRead_)
                           .arg(t->bodySize_),
            {}};
        // libcurl stops with its aborted-by-callback code, which would read as a cancel if
        // `bodyFailure_` were not looked at first.
        return CURL_READFUNC_ABORT;
    }
    t->bodyRead_ += read;
    return static_cast<size_t>(read);
}

int CurlTransfer::onSeek(void* self, curl_off_t offset, int origin) {
    auto* t = static_cast<CurlTransfer*>(self);
    if (origin != SEEK_SET || !t->bodyFile_->seek(offset)) return CURL_SEEKFUNC_CANTSEEK;
    // Must follow the file position: with the old count `onRead` would think part of the body
    // already sent and end the repeated one too early.
    t->bodyRead_ = offset;
    return CURL_SEEKFUNC_OK;
}

// Each path answers 0, because any other value could make libcurl abort the transfer.
int CurlTransfer::onProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* t = static_cast<CurlTransfer*>(self);
    if (!t->progress_) return 0;
    // Nothing has moved yet, as while connecting.
    if (dlNow == 0 && ulNow == 0) return 0;
    // libcurl calls in again while it waits for the answer; without new bytes there is nothing to tell.
    if (ulNow == t->reportedUp_ && dlNow == t->reportedDown_) return 0;
    const HttpProgress progress{ulNow, ulTotal, dlNow, dlTotal};
    const auto now = std::chrono::steady_clock::now();
    // With a report at 0 ms, new bytes at 40 and 80 ms are not told by themselves; the first call
    // from 100 ms on tells the newest numbers.
    if (now - t->lastProgress_ < kProgressInterval) {
        // The end of an upload or a download is told once the interval is over or with the
        // answer, whichever comes first: a small one then wakes its receiver once, not twice,
        // and the last report always reaches the total.
        if ((ulTotal > 0 && ulNow == ulTotal) || (dlTotal > 0 && dlNow == dlTotal)) t->pendingProgress_ = progress;
        return 0;
    }
    t->report(progress, now);
    return 0;
}

// Installed only when a fingerprint is given, so `expected` can be read without a check.
int CurlTransfer::onConnected(void* self, char*, char*, int, int) {
    auto* t = static_cast<CurlTransfer*>(self);
    const QString& expected = *t->settings_.request.peerFingerprint;
    // For OpenSSL `internals` is the connection's SSL object. With another TLS backend, or without
    // a session, `presented` stays empty and the peer is refused.
    const struct curl_tlssessioninfo* session = nullptr;
    std::optional<QString> presented;
    if (curl_easy_getinfo(t->easy_.get(), CURLINFO_TLS_SSL_PTR, &session) == CURLE_OK && session &&
        session->backend == CURLSSLBACKEND_OPENSSL && session->internals)
        presented = peerCertificateFingerprint(static_cast<SSL*>(session->internals));
    // The fingerprints are hex texts, so upper and lower case count as equal.
    if (presented && presented->compare(expected, Qt::CaseInsensitive) == 0) return CURL_PREREQFUNC_OK;
    t->peerFailure_ = HttpFailure{
        HttpFailure::Kind::certificate,
        QStringLiteral("the device at %1 presented another certificate than the one it is known by (expected %2, got %3)")
            .arg(QUrl(t->settings_.request.url).authority(), expected, presented.value_or(QStringLiteral("none"))),
        {}};
    // Callers show a failure in their own words; the log keeps why the peer was refused.
    peerCheckLog.warning(QStringLiteral("Refused a peer: ") + t->peerFailure_->message);
    return CURL_PREREQFUNC_ABORT;
}

void CurlTransfer::report(const HttpProgress& progress, std::chrono::steady_clock::time_point now) {
    // `onProgress` compares with these two to leave out calls without new bytes. `progress_` must
    // be set when this runs, which its early return ensures.
    reportedUp_ = progress.sent;
    reportedDown_ = progress.received;
    lastProgress_ = now;
    pendingProgress_.reset();
    progress_(progress);
}

void CurlTransfer::complete(ClientResult result) {
    if (pendingProgress_) report(*pendingProgress_, std::chrono::steady_clock::now());
    done_(std::move(result));
}

long CurlTransfer::responseCode() const {
    long status = 0;
    // 0 stands for no status at all and is never a success.
    if (curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 0;
    return status;
}

QString CurlTransfer::failureText(CURLcode code) const {
    const QString detail = QString::fromUtf8(errorBuffer_).trimmed();
    // The buffer holds details such as the host or port; when libcurl left it empty, the general
    // text for the code has to do.
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail;
}

// libcurl gives one code for all three bounds, so the times it measured tell which one ran out.
QString CurlTransfer::timeoutText() const {
    const RequestBounds& bounds = settings_.bounds;
    curl_off_t pretransfer = 0;
    curl_off_t elapsed = 0;
    (void)curl_easy_getinfo(easy_.get(), CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    (void)curl_easy_getinfo(easy_.get(), CURLINFO_TOTAL_TIME_T, &elapsed);  // microseconds
    const QString host = QUrl(settings_.request.url).authority();
    // This time stays 0 until the connection is ready for the request.
    if (pretransfer <= 0 && bounds.connect.isSet())
        return QStringLiteral("%1 could not be reached within %2").arg(host, bounds.connect.toString());
    // The 50 ms allow for a timer that measures slightly short: with a limit of 30 s, an elapsed
    // 29,960,000 microseconds is 29,960 ms, at least 29,950, and so counts as the total limit.
    if (bounds.total.isSet() && elapsed / 1000 >= bounds.total.value().count() - 50)
        return QStringLiteral("%1 did not finish the answer within the limit of %2").arg(host, bounds.total.toString());
    if (bounds.idle.isSet())
        return QStringLiteral("no data moved to or from %1 for %2, so the request was given up").arg(host, bounds.idle.toString());
    return failureText(CURLE_OPERATION_TIMEDOUT);
}

void CurlTransfer::fail(HttpFailure failure) {
    if (finished_) return;
    // Set before the callback runs, so nothing that it leads to can report a second outcome.
    finished_ = true;
    // Closed before the receiver hears of the failure; the bytes written so far stay in the file.
    if (responseFile_) responseFile_->close();
    complete(std::move(failure));
}

void CurlTransfer::finish(CURLcode code) {
    if (finished_) return;
    // These three come before `code`, as libcurl knows only that a callback stopped it: a refused
    // certificate would otherwise look like a cancel and an answer that is too long like a file
    // error.
    if (peerFailure_) return fail(*peerFailure_);
    if (bodyFailure_) return fail(*bodyFailure_);
    if (sinkFailure_) return fail(*sinkFailure_);
    if (code == CURLE_OPERATION_TIMEDOUT) return fail(HttpFailure{HttpFailure::Kind::timeout, timeoutText(), {}});
    if (code != CURLE_OK) return fail(HttpFailure{failureKind(code), failureText(code), {}});
    // QFile buffers its writes, so a full disk may show only now; without this check such an
    // answer would pass as a success.
    if (responseFile_ && !responseFile_->flush()) {
        return fail(HttpFailure{HttpFailure::Kind::file,
                                QStringLiteral("cannot write %1: %2")
                                    .arg(responseFile_->fileName(), responseFile_->errorString()),
                                {}});
    }
    response_.status = static_cast<int>(responseCode());
    // `onWrite` opens the file at the first bytes, so an answer without any, like a 204, has none
    // yet.
    if (!responseFile_ && settings_.request.responseFile && isSuccess(response_.status)) {
        // An empty answer still makes its (empty) file.
        responseFile_ = std::make_unique<QFile>(*settings_.request.responseFile);
        if (!responseFile_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return fail(HttpFailure{HttpFailure::Kind::file,
                                    QStringLiteral("cannot write %1: %2")
                                        .arg(responseFile_->fileName(), responseFile_->errorString()),
                                    {}});
        }
    }
    // Closed before the result goes out, so the receiver can open or move the file.
    if (responseFile_) responseFile_->close();
    finished_ = true;
    if (isSuccess(response_.status)) {
        complete(std::move(response_));
        return;
    }
    QString text = badStatusText(response_.status, response_.reasonPhrase);
    // The text is made before this line because `response_` is moved here. The failure keeps the
    // whole answer, so callers can still read the body of an error.
    HttpFailure failure{HttpFailure::Kind::badStatus, text, std::move(response_)};
    complete(std::move(failure));
}

}  // namespace qm
