#include "standin/s3_presigner.h"

#include <gtest/gtest.h>

namespace qm::standin {
namespace {

// The presigned GET of Amazon's published Signature Version 4 example.
TEST(S3Presigner, MatchesTheKnownAnswerOfTheSignatureExample) {
    const S3Location location{QStringLiteral("https://s3.amazonaws.com"), QStringLiteral("us-east-1"),
                              QStringLiteral("examplebucket"), QStringLiteral("AKIAIOSFODNN7EXAMPLE"),
                              QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"), false};
    const Result<QString> url = presignS3Url(location, QStringLiteral("GET"), QStringLiteral("test.txt"),
                                             QDateTime(QDate(2013, 5, 24), QTime(0, 0), Qt::UTC), 86400);
    ASSERT_TRUE(url.ok()) << url.error().message.toStdString();
    EXPECT_EQ(url.value(),
              QStringLiteral("https://examplebucket.s3.amazonaws.com/test.txt?X-Amz-Algorithm=AWS4-HMAC-SHA256"
                             "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request"
                             "&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host"
                             "&X-Amz-Signature=aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404"));
}

TEST(S3Presigner, PathStyleKeepsThePortAndEncodesTheKey) {
    const S3Location location{QStringLiteral("http://127.0.0.1:4569"), QStringLiteral("us-east-1"), QStringLiteral("b"),
                              QStringLiteral("AK"), QStringLiteral("SK"), true};
    const Result<QString> url = presignS3Url(location, QStringLiteral("PUT"), QStringLiteral("u1/a b+ü"),
                                             QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC), 60);
    ASSERT_TRUE(url.ok());
    EXPECT_TRUE(url->startsWith(QStringLiteral("http://127.0.0.1:4569/b/u1/a%20b%2B%C3%BC?X-Amz-Algorithm=")));
    EXPECT_TRUE(url->contains(QStringLiteral("X-Amz-Date=20260102T030405Z&X-Amz-Expires=60&")));
}

// The program's form leaves the zone optional: without one the default region signs, as S3 does.
TEST(S3Presigner, WithoutAZoneSignsAsTheDefaultRegion) {
    const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const S3Location none{QStringLiteral("http://127.0.0.1:4569"), QString(), QStringLiteral("b"), QStringLiteral("AK"),
                          QStringLiteral("SK"), true};
    S3Location named = none;
    named.region = QStringLiteral("us-east-1");
    const Result<QString> url = presignS3Url(none, QStringLiteral("PUT"), QStringLiteral("k"), at, 60);
    ASSERT_TRUE(url.ok()) << url.error().message.toStdString();
    EXPECT_EQ(url.value(), presignS3Url(named, QStringLiteral("PUT"), QStringLiteral("k"), at, 60).value());
}

TEST(S3Presigner, RefusesAnIncompleteConfiguration) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const S3Location noBucket{QStringLiteral("http://127.0.0.1:1"), QStringLiteral("r"), QString(), QStringLiteral("AK"),
                              QStringLiteral("SK"), true};
    const S3Location notHttp{QStringLiteral("ftp://127.0.0.1"), QStringLiteral("r"), QStringLiteral("b"), QStringLiteral("AK"),
                             QStringLiteral("SK"), true};
    EXPECT_FALSE(presignS3Url(noBucket, QStringLiteral("GET"), QStringLiteral("k"), now, 60).ok());
    EXPECT_FALSE(presignS3Url(notHttp, QStringLiteral("GET"), QStringLiteral("k"), now, 60).ok());
}

}  // namespace
}  // namespace qm::standin
