/*
 * Fixes the exact JSON text that a connection QR code carries. Each case feeds a device, a running
 * server's state and a list of local addresses to makeQRScanInfo and compares the whole string
 * from qrScanText, so a changed key order or number format fails as well as a wrong value.
 */
#include "core/lan/qr_connect.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Port 1111 appears in none of the expected texts, so a text that took its port from the device
// instead of the server would show at once.
Device selfDevice() {
    Device self;
    self.ip = QStringLiteral("192.168.1.23");
    self.version = QStringLiteral("2.1");
    self.port = 1111;  // the settings' port; the code carries the running server's
    self.https = false;
    self.alias = QStringLiteral("Desk");
    return self;
}

ServerState server(int port, bool https) {
    ServerState state;
    state.port = port;
    state.https = https;
    return state;
}

NetworkState network(QStringList ips) {
    NetworkState state;
    state.localIps = std::move(ips);
    return state;
}

TEST(QrConnectText, CarriesTheRunningServerAndEveryAddressInFixedOrder) {
    struct Case {
        const char* name;
        ServerState server;
        NetworkState network;
        const char* text;
    };
    const Case cases[] = {
        {"http on the usual port", server(53317, false), network({QStringLiteral("192.168.1.23"), QStringLiteral("10.0.0.5")}),
         R"({"source":"kvo","type":"qr-connect","ip":"192.168.1.23","port":53317,"https":false,"version":"2.1","ips":["192.168.1.23","10.0.0.5"]})"},
        {"restarted on another port", server(60000, false), network({QStringLiteral("192.168.1.23")}),
         R"({"source":"kvo","type":"qr-connect","ip":"192.168.1.23","port":60000,"https":false,"version":"2.1","ips":["192.168.1.23"]})"},
        {"https switched on", server(53317, true), network({QStringLiteral("192.168.1.23")}),
         R"({"source":"kvo","type":"qr-connect","ip":"192.168.1.23","port":53317,"https":true,"version":"2.1","ips":["192.168.1.23"]})"},
        {"no local addresses", server(53317, true), network({}),
         R"({"source":"kvo","type":"qr-connect","ip":"192.168.1.23","port":53317,"https":true,"version":"2.1","ips":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qrScanText(makeQRScanInfo(selfDevice(), c.server, c.network)), QString::fromUtf8(c.text));
    }
}

TEST(QrConnectText, KeepsNonAsciiAndQuotesAsValidJson) {
    Device self = selfDevice();
    // The quotes must come out escaped and the β as itself, not as a numeric escape.
    self.version = QStringLiteral("2.1 \"β\"");
    EXPECT_EQ(qrScanText(makeQRScanInfo(self, server(53317, false), network({}))),
              QStringLiteral(R"({"source":"kvo","type":"qr-connect","ip":"192.168.1.23","port":53317,"https":false,"version":"2.1 \"β\"","ips":[]})"));
}

}  // namespace
}  // namespace qm
