#pragma once

#include <QString>

#include <curl/curl.h>

#include <memory>
#include <optional>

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
    // False when libcurl could not take the line (out of memory); the list stays as it was.
    [[nodiscard]] bool append(const char* line) {
        curl_slist* grown = curl_slist_append(list_.get(), line);
        if (!grown) return false;
        (void)list_.release();  // `grown` is the same list, one line longer
        list_.reset(grown);
        return true;
    }
    curl_slist* get() const { return list_.get(); }

private:
    std::unique_ptr<curl_slist, CurlSlistCleanup> list_;
};

// Sets options on an easy handle and keeps the first one libcurl refused, so a request never goes
// out with a setting silently missing (its time-out, the allowed protocols, its body).
class CurlOptions {
public:
    explicit CurlOptions(CURL* easy) : easy_(easy) {}

    template <typename Value>
    void set(CURLoption option, Value value) {
        if (refused_) return;
        if (const CURLcode code = curl_easy_setopt(easy_, option, value); code != CURLE_OK) refused_ = Refusal{option, code};
    }
    // Names the first option libcurl refused and why; empty when it took them all.
    std::optional<QString> refusal() const;

private:
    struct Refusal {
        CURLoption option;
        CURLcode code;
    };
    CURL* easy_;
    std::optional<Refusal> refused_;
};

// Null when libcurl's process-wide set-up failed or the handle could not be made.
CurlEasyHandle makeCurlEasy();
CurlMultiHandle makeCurlMulti();

}  // namespace qm
