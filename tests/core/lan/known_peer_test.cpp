/*
 * Checks when a request to a device is bound to that device's certificate. The fingerprint is
 * carried over, in the case it was given, only if the device uses HTTPS and the fingerprint looks
 * like a certificate hash.
 */
#include "core/lan/known_peer.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(KnownPeerTest, OnlyAnHttpsDeviceWithACertificateFingerprintIsHeldToIt) {
    // 64 characters, with "C" being a valid hex digit.
    const QString certificate(64, u'C');
    const struct {
        const char* name;
        bool https;
        QString fingerprint;
        std::optional<QString> pinned;
    } cases[] = {
        {"https, certificate fingerprint", true, certificate, certificate},
        {"https, lower-case hex", true, certificate.toLower(), certificate.toLower()},
        {"plain http", false, certificate, std::nullopt},
        {"https, random text", true, QStringLiteral("a-random-text"), std::nullopt},
        {"https, none", true, QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        Device device;
        device.https = c.https;
        device.fingerprint = c.fingerprint;
        EXPECT_EQ(toKnownPeer(ClientRequest::post(QStringLiteral("https://10.0.0.2:53317/x")), device).peerFingerprint, c.pinned)
            << c.name;
    }
}

}  // namespace
}  // namespace qm
