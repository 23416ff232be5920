#include "core/foundation/peer_text.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(PeerText, ControlCharactersBecomeEscapes) {
    const struct {
        QString given;
        QString logged;
    } cases[] = {
        {QStringLiteral("Pixel 8"), QStringLiteral("Pixel 8")},
        {QStringLiteral("数据线 é"), QStringLiteral("数据线 é")},
        {QStringLiteral("a\r\n2026-03-07 09:05:01.042  [SEVERE] [Main] forged"),
         QStringLiteral("a\\r\\n2026-03-07 09:05:01.042  [SEVERE] [Main] forged")},
        {QStringLiteral("tab\there"), QStringLiteral("tab\\there")},
        {QString::fromUtf16(u"esc\x1b[31mred"), QStringLiteral("esc\\x1b[31mred")},
        {QString::fromUtf16(u"nul\0end", 7), QStringLiteral("nul\\x00end")},
        {QString::fromUtf16(u"del\x7f c1\x85"), QStringLiteral("del\\x7f c1\\x85")},
        {QString::fromUtf16(u"line\u2028para\u2029"), QStringLiteral("line\\u2028para\\u2029")},
        // Bidirectional controls would reorder the rest of the line as a viewer shows it.
        {QString::fromUtf16(u"invoice\u202efdp.exe"), QStringLiteral("invoice\\u202efdp.exe")},
        {QString::fromUtf16(u"\u202a\u202b\u202c\u202d"), QStringLiteral("\\u202a\\u202b\\u202c\\u202d")},
        {QString::fromUtf16(u"\u2066a\u2067b\u2068c\u2069"), QStringLiteral("\\u2066a\\u2067b\\u2068c\\u2069")},
        {QString::fromUtf16(u"\u200eltr\u200frtl\u061calm"), QStringLiteral("\\u200eltr\\u200frtl\\u061calm")},
        // Other format characters draw a text, they do not reorder the line: kept.
        {QString::fromUtf16(u"👩\u200d💻 عربي"), QString::fromUtf16(u"👩\u200d💻 عربي")},
    };
    for (const auto& c : cases) EXPECT_EQ(peerText(c.given), c.logged) << c.given.toStdString();
}

TEST(PeerText, LongTextsAreCut) {
    const QString huge(63 * 1024, u'A');
    const QString logged = peerText(huge);
    EXPECT_EQ(logged, QString(kPeerTextLogLength, u'A') + QChar(0x2026));

    // Exactly the limit stays whole; a cut never leaves half of a surrogate pair.
    EXPECT_EQ(peerText(QString(kPeerTextLogLength, u'b')), QString(kPeerTextLogLength, u'b'));
    const QString emoji = QString(kPeerTextLogLength - 1, u'c') + QString::fromUtf8("😀") + QStringLiteral("tail");
    EXPECT_EQ(peerText(emoji), QString(kPeerTextLogLength - 1, u'c') + QChar(0x2026));

    // Escapes grow the text, but the bound counts what is written: a text of control characters
    // is cut within it, even when it is no longer than the bound itself.
    EXPECT_LE(peerText(QString(100000, u'\n')).size(), kPeerTextLogLength + 1);
    for (const qsizetype length : {qsizetype(8), qsizetype(40)}) {
        const QString logged = peerText(QString(length, QChar(0x7f)), length);
        EXPECT_LE(logged.size(), length + 1);
        EXPECT_TRUE(logged.endsWith(QChar(0x2026))) << logged.toStdString();
    }
}

}  // namespace
}  // namespace qm
