// The LAN section's order and contents: online first, newest conversation next, one entry per
// device, own cloud devices left to their own section.
#include "ui/connections/lan_device_list.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <map>

namespace qm {
namespace {

// One address serves all devices here, so a list that told devices apart by address would fold
// them together and fail. The state field is left at its default.
Device device(const QString& alias, std::optional<QString> did, const QString& fingerprint) {
    Device d;
    d.did = std::move(did);
    d.alias = alias;
    d.fingerprint = fingerprint;
    d.ip = QStringLiteral("192.168.1.9");
    return d;
}

// Only state 1 gives a plus; every other value gives a minus. Since device() never sets the state,
// the mark shows what buildLanDeviceList() made of the online fingerprints.
QStringList aliasesWithState(const std::vector<Device>& devices) {
    QStringList shown;
    for (const Device& d : devices) shown << d.alias + (d.state == 1 ? QStringLiteral("+") : QStringLiteral("-"));
    return shown;
}

TEST(LanDeviceList, SortsOnlineFirstThenNewestMessageAndKeepsOneEntryPerDevice) {
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    // Message times are keyed by alias, not by id or fingerprint, so that two records of one
    // device can differ. In the case of the shared fingerprint "same", Seen has a message and
    // Stored has none, which decides which of them sorts first and stays.
    const struct Case {
        const char* name;
        std::vector<Device> known;           // in discovery order
        QSet<QString> online;                // fingerprints
        std::map<QString, int> newest;       // alias -> seconds after base
        QStringList expected;
    } cases[] = {
        {"newer conversation first among online devices, whatever the discovery order",
         {device(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("fa")),
          device(QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("fb"))},
         {QStringLiteral("fa"), QStringLiteral("fb")},
         {{QStringLiteral("A"), 10}, {QStringLiteral("B"), 20}},
         {QStringLiteral("B+"), QStringLiteral("A+")}},
        {"an online device without messages before an offline one with messages",
         {device(QStringLiteral("Off"), QStringLiteral("o"), QStringLiteral("fo")),
          device(QStringLiteral("On"), QStringLiteral("n"), QStringLiteral("fn"))},
         {QStringLiteral("fn")},
         {{QStringLiteral("Off"), 50}},
         {QStringLiteral("On+"), QStringLiteral("Off-")}},
        {"messages before none; equal devices keep the discovery order",
         {device(QStringLiteral("P"), QStringLiteral("p"), QStringLiteral("fp")),
          device(QStringLiteral("Q"), QStringLiteral("q"), QStringLiteral("fq")),
          device(QStringLiteral("R"), QStringLiteral("r"), QStringLiteral("fr")),
          device(QStringLiteral("S"), QStringLiteral("s"), QStringLiteral("fs"))},
         {},
         {{QStringLiteral("R"), 5}, {QStringLiteral("S"), 5}},
         {QStringLiteral("R-"), QStringLiteral("S-"), QStringLiteral("P-"), QStringLiteral("Q-")}},
        {"two records of one device (same fingerprint): the one that sorts first stays",
         {device(QStringLiteral("Stored"), std::nullopt, QStringLiteral("same")),
          device(QStringLiteral("Seen"), QStringLiteral("x"), QStringLiteral("same")),
          device(QStringLiteral("Other"), QStringLiteral("y"), QStringLiteral("fy"))},
         {QStringLiteral("same")},
         {{QStringLiteral("Seen"), 1}},
         {QStringLiteral("Seen+"), QStringLiteral("Other-")}},
        {"two records with one device id and different fingerprints",
         {device(QStringLiteral("Old"), QStringLiteral("d"), QStringLiteral("f1")),
          device(QStringLiteral("New"), QStringLiteral("d"), QStringLiteral("f2"))},
         {QStringLiteral("f2")},
         {},
         {QStringLiteral("New+")}},
        {"nothing known", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        NearbyDevicesState state;
        state.onlineFPs = c.online;
        // The alias is appended to keep the keys distinct when two records share an id: Old and
        // New both have "d" but enter as "dOld" and "dNew". Both records thus reach the builder,
        // and dropping one is its work. Stored has no id, so its fingerprint is used and the key
        // is "sameStored".
        for (const Device& d : c.known) state.devices.emplace_back(d.did.value_or(d.fingerprint) + d.alias, d);
        LanListContext context;
        // An alias missing from the map means a device without messages, not one with a very old
        // message. With A at 10 and B at 20 seconds after base, B is the newer and comes first.
        // The references captured here last as long as the loop step that uses them.
        context.newestMessageTime = [&c, &base](const Device& d) -> std::optional<QDateTime> {
            const auto it = c.newest.find(d.alias);
            return it == c.newest.end() ? std::nullopt : std::optional<QDateTime>(base.addSecs(it->second));
        };
        // Duplicates must go after sorting, not before. In the case of the shared id "d", Old is
        // discovered first, but only f2 is online, so New sorts ahead and Old is the one dropped.
        // Keeping the first record discovered would give "Old-" instead.
        EXPECT_EQ(aliasesWithState(buildLanDeviceList(state, context)), c.expected) << c.name;
    }
}

TEST(LanDeviceList, OwnCloudDevicesAreLeftToTheirSection) {
    NearbyDevicesState state;
    const Device mine = device(QStringLiteral("Mine"), QStringLiteral("own"), QStringLiteral("f1"));
    const Device theirs = device(QStringLiteral("Theirs"), QStringLiteral("other"), QStringLiteral("f2"));
    const Device anonymous = device(QStringLiteral("NoId"), std::nullopt, QStringLiteral("f3"));
    state.devices = {{QStringLiteral("own"), mine}, {QStringLiteral("other"), theirs}, {QStringLiteral("f3"), anonymous}};

    // Both callbacks are left unset, and the builder has to cope with that: no device counts as an
    // own one and none has messages. No fingerprint is online either, so all three stay in
    // discovery order with a minus.
    LanListContext signedOut;
    EXPECT_EQ(aliasesWithState(buildLanDeviceList(state, signedOut)),
              (QStringList{QStringLiteral("Mine-"), QStringLiteral("Theirs-"), QStringLiteral("NoId-")}));

    LanListContext signedIn;
    // The predicate takes a device id, so NoId, which has none, cannot match and stays in the LAN
    // section. Only Mine is left out.
    signedIn.isOwnCloudDevice = [](const QString& did) { return did == QStringLiteral("own"); };
    EXPECT_EQ(aliasesWithState(buildLanDeviceList(state, signedIn)),
              (QStringList{QStringLiteral("Theirs-"), QStringLiteral("NoId-")}));
}

}  // namespace
}  // namespace qm
