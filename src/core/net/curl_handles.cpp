/*
 * Makes libcurl's handles after its one-time global set-up, and words the first option it refused.
 */
#include "core/net/curl_handles.h"

namespace qm {
namespace {

// libcurl's process-wide set-up, done once before the first handle is made.
bool curlReady() {
    // Initialised once even when several threads arrive together. A failure is remembered too, so
    // both makers then keep giving null handles.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    return initialised == CURLE_OK;
}

}  // namespace

std::optional<QString> CurlOptions::refusal() const {
    if (!refused_) return std::nullopt;
    const curl_easyoption* known = curl_easy_option_by_id(refused_->option);
    // An option libcurl cannot name is shown by its number.
    const QString name = known ? QString::fromLatin1(known->name) : QString::number(refused_->option);
    return QStringLiteral("libcurl refused the option %1: %2").arg(name, QString::fromUtf8(curl_easy_strerror(refused_->code)));
}

CurlEasyHandle makeCurlEasy() { return CurlEasyHandle(curlReady() ? curl_easy_init() : nullptr); }

CurlMultiHandle makeCurlMulti() { return CurlMultiHandle(curlReady() ? curl_multi_init() : nullptr); }

}  // namespace qm
