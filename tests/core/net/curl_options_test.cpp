#include "core/net/curl_handles.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// A request is set up option by option; one libcurl refuses must stop it, named, instead of
// letting it go out without that setting.
TEST(CurlOptionsTest, TheFirstRefusedOptionIsNamedWithLibcurlsReason) {
    const CurlEasyHandle easy = makeCurlEasy();
    ASSERT_TRUE(easy);
    CurlOptions options(easy.get());
    options.set(CURLOPT_NOSIGNAL, 1L);
    options.set(CURLOPT_PROTOCOLS_STR, "http,https");
    EXPECT_FALSE(options.refusal().has_value());

    options.set(CURLOPT_PROTOCOLS_STR, "http,nosuchscheme");
    options.set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{-5});
    const std::optional<QString> refusal = options.refusal();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_TRUE(refusal->contains(QStringLiteral("PROTOCOLS_STR"))) << refusal->toStdString();
    EXPECT_FALSE(refusal->contains(QStringLiteral("POSTFIELDSIZE"))) << refusal->toStdString();
    EXPECT_TRUE(refusal->contains(QString::fromUtf8(curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL))))
        << refusal->toStdString();
}

}  // namespace
}  // namespace qm
