#pragma once

#include <curl/curl.h>

#include <memory>

namespace qm {

// Owners of libcurl's handles; each frees its handle with the matching cleanup call.

struct CurlEasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlMultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct CurlSlistCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using CurlEasyHandle = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlMultiHandle = std::unique_ptr<CURLM, CurlMultiCleanup>;

// A header list that grows by `append`; freed as a whole.
class CurlHeaderList {
public:
    void append(const char* line) {
        curl_slist* grown = curl_slist_append(list_.get(), line);
        if (grown) {
            list_.release();
            list_.reset(grown);
        }
    }
    curl_slist* get() const { return list_.get(); }

private:
    std::unique_ptr<curl_slist, CurlSlistCleanup> list_;
};

// libcurl's process-wide set-up, done once before the first handle is made.
void ensureCurlGlobalInit();

CurlEasyHandle makeCurlEasy();
CurlMultiHandle makeCurlMulti();

}  // namespace qm
