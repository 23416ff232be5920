/*
 * Tests small helpers that are independent of each other: input checks, size and time texts,
 * folder paths, platform questions and the update check. Nearly all of them walk a table of inputs
 * and expected results, with the input printed on a failure where it helps. The Wayland test is
 * the one that touches shared state, an environment variable that it restores at the end.
 */
#include "core/foundation/format_utils.h"
#include "core/foundation/path_folder.h"
#include "core/foundation/platform.h"
#include "core/foundation/update_check.h"
#include "core/foundation/validation.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

TEST(CheckPort, RangeAndParsing) {
    using enum InputProblem;
    // The limits are 1024 and 65535, both allowed. Whole numbers outside them are out of range,
    // but the last entry is too large to be read as an integer and so counts as not a number.
    const struct {
        const char* text;
        InputProblem problem;
    } cases[] = {
        {"1024", none},
        {"65535", none},
        {"53317", none},
        {"1023", portOutOfRange},
        {"65536", portOutOfRange},
        {"0", portOutOfRange},
        {"-1", portOutOfRange},
        {"53a17", notANumber},
        {"port", notANumber},
        {"", notANumber},
        {"1.5", notANumber},
        {"99999999999999999999999", notANumber},
    };
    for (const auto& c : cases) EXPECT_EQ(checkPort(u8(c.text)), (ValidateResult{c.problem == none, c.problem})) << c.text;
}

TEST(CheckIP, FindsFourDottedNumbersAnywhere) {
    const struct {
        const char* text;
        bool success;
    } cases[] = {
        {"192.168.1.7", true},
        {"192.168.1.256", true},  // contains 192.168.1.25
        {"10.0.0.1x", true},
        {"1.2.3.4.5", true},
        {"host 172.16.0.1 here", true},
        {"0.0.0.0", true},
        {"192.168.1", false},
        {"256.256.256.256", false},
        {"a.b.c.d", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const ValidateResult result = checkIP(u8(c.text));
        EXPECT_EQ(result.success, c.success) << c.text;
        EXPECT_EQ(result.problem, c.success ? InputProblem::none : InputProblem::notAnIpAddress) << c.text;
        EXPECT_EQ(RegexUtils::matches(u8(c.text)), c.success) << c.text;
    }
}

TEST(AsReadableFileSize, UnitsAndRounding) {
    // The unit is chosen before rounding. 1048575 bytes are still below one MB, so they show as
    // 1024.0 KB. Plain bytes have no decimal, and GB is the largest unit, so five times 1024 GB
    // stays 5120.0 GB.
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {1024LL * 1024 * 1024 - 1, "1024.0 MB"},
        {1024LL * 1024 * 1024, "1.0 GB"},
        {5LL * 1024 * 1024 * 1024 * 1024, "5120.0 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(asReadableFileSize(c.bytes), u8(c.text)) << c.bytes;
}

TEST(GetRemainingTime, MinutesAndPaddedSecondsWithoutDividingByZero) {
    // Remaining bytes are divided by the speed and fractions dropped: 125000 / 1000 is 125
    // seconds, or 2:05, and 10 / 3 gives 0:03. Minutes don't roll over into hours. A speed of zero
    // or less has no answer, while a negative remainder shows as 0:00.
    const struct {
        int64_t speed;
        int64_t remaining;
        std::optional<const char*> text;
    } cases[] = {
        {1000, 125000, "2:05"},
        {1000, 0, "0:00"},
        {1000, 999, "0:00"},
        {1, 3600, "60:00"},
        {3, 10, "0:03"},
        {1000, -5, "0:00"},
        {0, 1000, std::nullopt},
        {-1, 1000, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<QString> expected = c.text ? std::optional(u8(*c.text)) : std::nullopt;
        EXPECT_EQ(getRemainingTime(c.speed, c.remaining), expected) << c.speed << " " << c.remaining;
    }
}

TEST(FormatUtils, TimeStampIsTheLocalInstant) {
    const QDateTime time = FormatUtils::timeStampFromJson(1772874301042);
    EXPECT_EQ(time.toMSecsSinceEpoch(), 1772874301042);
    // The instant is unchanged; only its presentation is in local time.
    EXPECT_EQ(time.timeSpec(), Qt::LocalTime);
}

TEST(PathFolder, SameDirAndParent) {
    // One trailing slash is ignored, not two, so "/a/b//" differs from "/a/b". By the same rule
    // "/" shrinks to the empty text and equals it.
    const struct {
        const char* a;
        const char* b;
        bool same;
    } same[] = {
        {"/a/b/", "/a/b", true}, {"/a/b", "/a/b", true}, {"/a/b//", "/a/b", false},
        {"/a/b", "/a/c", false}, {"a", "a", true},       {"/", "", true},
    };
    for (const auto& c : same) EXPECT_EQ(PathFolder::isSameDir(u8(c.a), u8(c.b)), c.same) << c.a << " " << c.b;

    // The parent is whatever stands before the last slash. A trailing slash therefore costs just
    // itself, "/a/b/" giving "/a/b", and a name without a slash comes back whole.
    const struct {
        const char* path;
        const char* parent;
    } parents[] = {{"", ""}, {"/a", ""}, {"/a/b", "/a"}, {"/a/b/", "/a/b"}, {"name", "name"}};
    for (const auto& c : parents) EXPECT_EQ(PathFolder::extractParentDir(u8(c.path)), u8(c.parent)) << c.path;
}

TEST(Platform, ChecksPerPlatform) {
    const struct {
        Platform platform;
        bool desktop, mobile, tray, fileSystem;
    } cases[] = {
        {Platform::Linux, true, false, true, true},   {Platform::Windows, true, false, true, true},
        {Platform::MacOs, true, false, true, true},   {Platform::Android, false, true, false, true},
        {Platform::Ios, false, true, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkPlatformIsDesktop(c.platform), c.desktop);
        EXPECT_EQ(checkPlatformIsMobile(c.platform), c.mobile);
        EXPECT_EQ(checkPlatformHasTray(c.platform), c.tray);
        EXPECT_EQ(checkPlatformWithFileSystem(c.platform), c.fileSystem);
    }
    // Holds on a Linux build only, and the two list checks below rest on it.
    EXPECT_EQ(currentPlatform(), Platform::Linux);
    EXPECT_TRUE(checkPlatform({Platform::Windows, Platform::Linux}));
    EXPECT_FALSE(checkPlatform({Platform::Windows, Platform::MacOs}));
    // An empty list names no platform, so the current one can't be in it.
    EXPECT_FALSE(checkPlatform({}));
}

TEST(Platform, WaylandSessionOnlyMattersOnLinux) {
    // A null array means the variable was not set, which differs from set but empty. The end of
    // the test uses this to unset it or put the old value back, so that later tests see the same
    // environment.
    const QByteArray saved = qgetenv("XDG_SESSION_TYPE");
    const struct {
        const char* session;
        Platform platform;
        bool notWayland;
    } cases[] = {
        {"wayland", Platform::Linux, false}, {"x11", Platform::Linux, true}, {"", Platform::Linux, true},
        {"wayland", Platform::Windows, true}, {"Wayland", Platform::Linux, true},
    };
    // The value must be exactly "wayland" in lower case, and it counts on Linux alone. An empty or
    // differently spelled session is taken as not Wayland.
    for (const auto& c : cases) {
        qputenv("XDG_SESSION_TYPE", c.session);
        EXPECT_EQ(checkPlatformIsNotWaylandDesktop(c.platform), c.notWayland) << c.session;
    }
    if (saved.isNull()) qunsetenv("XDG_SESSION_TYPE");
    else qputenv("XDG_SESSION_TYPE", saved);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// The callback runs once if tips are wanted and not at all otherwise, so a silent check on Linux
// leaves the user undisturbed.
TEST(CheckAppUpdate, LinuxOnlyTellsTheUserWhenAsked) {
    for (const bool showTips : {false, true}) {
        int told = 0;
        checkAppUpdate(showTips, [&told] { ++told; });
        EXPECT_EQ(told, showTips ? 1 : 0);
    }
}

}  // namespace
}  // namespace qm
