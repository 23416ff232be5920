// The screens take every text a person sees or hears from the translation tables: no string in
// the screens' sources holds Chinese, Japanese or Korean words, except the log lines below, which
// no one sees in the window.
#include "support/accessibility_check.h"
#include "support/build_folders.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

namespace qm {
namespace {

// A string literal of one source file, as written there (escapes kept).
struct Literal {
    QString file;  // below src/ui
    int line;
    QString text;
};

// The string literals of a C++ source, outside comments and character literals.
std::vector<Literal> literalsOf(const QString& file, const QString& source) {
    std::vector<Literal> found;
    int line = 1;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == u'\n') {
            ++line;
        } else if (source.mid(i, 2) == QStringLiteral("//")) {
            while (i < source.size() && source[i] != u'\n') ++i;
            --i;
        } else if (source.mid(i, 2) == QStringLiteral("/*")) {
            const qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? source.size() : end + 1;
            line += static_cast<int>(source.mid(i, stop - i).count(u'\n'));
            i = stop;
        } else if (c == u'\'') {
            for (++i; i < source.size() && source[i] != u'\''; ++i)
                if (source[i] == u'\\') ++i;
        } else if (c == u'"') {
            const qsizetype start = i + 1;
            for (++i; i < source.size() && source[i] != u'"'; ++i)
                if (source[i] == u'\\') ++i;
            found.push_back({file, line, source.mid(start, i - start)});
        }
    }
    return found;
}

// Log lines: they go to the log file, never to the window.
const QSet<QPair<QString, QString>>& logLines() {
    static const QSet<QPair<QString, QString>> lines{
        {QStringLiteral("window/hotkeys.cpp"), QStringLiteral("检测到应用内粘贴操作")},
        {QStringLiteral("window/hotkeys.cpp"), QStringLiteral("复制的文件路径: ")},
        {QStringLiteral("chat/file_helper_page.cpp"), QStringLiteral("要发送的文件消息：\\n\\n")},
        {QStringLiteral("chat/file_helper_page.cpp"), QStringLiteral("发送消息出现异常：")},
        {QStringLiteral("chat/file_helper_page.cpp"), QStringLiteral("消息发送成功")},
        {QStringLiteral("chat/file_helper_page.cpp"), QStringLiteral("发送失败！")},
        {QStringLiteral("chat/file_helper_page.cpp"), QStringLiteral("发送成功！")},
        {QStringLiteral("chat/local_chat_page.cpp"), QStringLiteral("发送失败！")},
        {QStringLiteral("chat/local_chat_page.cpp"), QStringLiteral("发送成功！")},
        {QStringLiteral("chat/ip_detect_dialog.cpp"), QStringLiteral("IP探测过程中出现异常")},
        {QStringLiteral("chat/ip_detect_dialog.cpp"), QStringLiteral("解析设备信息失败")},
        {QStringLiteral("chat/im_custom_message_widget.cpp"), QStringLiteral("构建文件body失败：")},
        {QStringLiteral("picker/kvo_file_picker.cpp"), QStringLiteral("剪贴板同步失败！")},
        {QStringLiteral("picker/kvo_file_picker.cpp"), QStringLiteral("剪贴板同步成功！")},
        {QStringLiteral("transfer/progress_page.cpp"), QStringLiteral("屏幕唤醒异常：")},
    };
    return lines;
}

TEST(UntranslatedTexts, TheScreensSourcesHoldNoChineseJapaneseOrKoreanTextButLogLines) {
    const QString root = test::sourceFolder() + QStringLiteral("/src/ui/");
    QStringList untranslated;
    int files = 0;
    for (QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        QFile source(path);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        const QString file = path.mid(root.size());
        for (const Literal& literal : literalsOf(file, QString::fromUtf8(source.readAll()))) {
            if (test::holdsCjk(literal.text) && !logLines().contains({literal.file, literal.text}))
                untranslated << QStringLiteral("%1:%2: \"%3\"").arg(literal.file).arg(literal.line).arg(literal.text);
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_EQ(untranslated, QStringList{}) << untranslated.join(u'\n').toStdString();
}

TEST(UntranslatedTexts, LiteralsAreFoundOutsideCommentsOnly) {
    const QString source = QStringLiteral(
        "// \"注释\"\n"
        "const char c = '\"';\n"
        "/* \"块\"\n */ auto a = QStringLiteral(\"显示\");\n"
        "auto b = \"a \\\"引号\\\" b\";  // \"尾\"\n");
    const std::vector<Literal> found = literalsOf(QStringLiteral("x.cpp"), source);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].text, QStringLiteral("显示"));
    EXPECT_EQ(found[0].line, 4);
    EXPECT_EQ(found[1].text, QStringLiteral("a \\\"引号\\\" b"));
    EXPECT_EQ(found[1].line, 5);
}

}  // namespace
}  // namespace qm
