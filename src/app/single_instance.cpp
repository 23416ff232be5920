#include "app/single_instance.h"

#include "core/lan/api_route.h"

#include <curl/curl.h>

#include <memory>

namespace qm {
namespace {

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

size_t discardBody(char*, size_t size, size_t count, void*) { return size * count; }

void setBlob(CURL* curl, CURLoption option, const QByteArray& bytes) {
    curl_blob blob{const_cast<char*>(bytes.constData()), static_cast<size_t>(bytes.size()), CURL_BLOB_COPY};
    curl_easy_setopt(curl, option, &blob);
}

}  // namespace

QString showUrl(const ShowRequest& request) {
    return targetDirect(ApiRoute::show, QStringLiteral("127.0.0.1"), request.port, request.https,
                        QStringLiteral("2.0"), UrlQuery{{QStringLiteral("token"), request.showToken}});
}

Status askRunningInstanceToShow(const ShowRequest& request) {
    const CurlHandle curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return Error{QStringLiteral("cannot make an HTTP request")};
    const QByteArray url = showUrl(request).toUtf8();
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kShowConnectWait.count()));
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS,
                     static_cast<long>((kShowConnectWait + kShowAnswerWait).count()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &discardBody);
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, detail);
    if (request.https) {
        // Instances present self-signed certificates; this device shows its own identity.
        curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(curl.get(), CURLOPT_SSLCERTTYPE, "PEM");
        setBlob(curl.get(), CURLOPT_SSLCERT_BLOB, request.identity.certificate.toUtf8());
        curl_easy_setopt(curl.get(), CURLOPT_SSLKEYTYPE, "PEM");
        setBlob(curl.get(), CURLOPT_SSLKEY_BLOB, request.identity.privateKey.toUtf8());
    }

    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        return Error{QString::fromUtf8(detail[0] != '\0' ? detail : curl_easy_strerror(result))};
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) return Error{QStringLiteral("the answer has the status %1").arg(status)};
    return {};
}

}  // namespace qm
