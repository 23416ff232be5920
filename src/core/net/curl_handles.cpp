#include "core/net/curl_handles.h"

#include <mutex>

namespace qm {

void ensureCurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlEasyHandle makeCurlEasy() {
    ensureCurlGlobalInit();
    return CurlEasyHandle(curl_easy_init());
}

CurlMultiHandle makeCurlMulti() {
    ensureCurlGlobalInit();
    return CurlMultiHandle(curl_multi_init());
}

}  // namespace qm
