// The screens take every text a person sees or hears from the translation tables: no string in
// the screens' or the program's sources holds Chinese, Japanese or Korean words, except the log
// lines below, which no one sees in the window. In the core the same holds outside log calls and
// the few texts listed that go to peers or are never shown.
#include "support/accessibility_check.h"
#include "support/build_folders.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <functional>

#include <gtest/gtest.h>

namespace qm {
namespace {

// A string literal of one source file, as written there (escapes kept).
struct Literal {
    QString file;  // below the scanned folder
    int line;
    QString text;
    qsizetype at = 0;  // where the literal starts in the source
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
            found.push_back({file, line, source.mid(start, i - start), start - 1});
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

// Log lines of the program's start: they go to the log file, never to the window.
const QSet<QPair<QString, QString>>& programLogLines() {
    static const QSet<QPair<QString, QString>> lines{
        {QStringLiteral("startup.cpp"), QStringLiteral("禁止二次启动出现异常：")},
        {QStringLiteral("startup.cpp"), QStringLiteral("当前应用默认目录为：")},
    };
    return lines;
}

// Core texts kept as the product wrote them although they are no log call: answers sent to the
// other device, a log prefix kept in a constant, values the screens word themselves, and a
// notification action only mobile systems register.
const QSet<QPair<QString, QString>>& keptCoreTexts() {
    static const QSet<QPair<QString, QString>> texts{
        {QStringLiteral("lan/message_routes.cpp"), QStringLiteral("接收到剪贴板信息，被对方设备拒收")},
        {QStringLiteral("lan/message_routes.cpp"), QStringLiteral("对方设备未开启剪贴板同步功能，被对方设备拒收")},
        {QStringLiteral("account/account_api.cpp"), QStringLiteral("登录异常：")},
        {QStringLiteral("foundation/count_files.cpp"), QStringLiteral("文件夹不存在：")},
        {QStringLiteral("drive/webdav_client.cpp"), QStringLiteral("连接成功")},
        {QStringLiteral("foundation/notifications.cpp"), QStringLiteral("添加")},
    };
    return texts;
}

// The statement around a literal, from the end of the one before it to its own end.
QString statementAround(const QString& source, qsizetype at) {
    qsizetype begin = at;
    while (begin > 0 && source[begin - 1] != u';' && source[begin - 1] != u'{' && source[begin - 1] != u'}') --begin;
    qsizetype end = source.indexOf(u';', at);
    if (end < 0) end = source.size();
    return source.mid(begin, end - begin);
}

// A statement that writes to a logger: `someLog.info(`, `kvo::log().warning(`, `log(`, `qDebug()`.
bool isLogCall(const QString& statement) {
    static const QRegularExpression call(QStringLiteral(
        R"((\b\w*[Ll]og\w*\s*(\(\s*\))?\s*\.\s*(info|warning|error|debug)\s*\()|(\blog\s*\()|(\bqDebug\s*\(\))|(\blogAnswer\s*\())"));
    return call.match(statement).hasMatch();
}

// The CJK literals of the sources below `folder` that `allowed` does not let through.
QStringList untranslatedIn(const QString& folder, int minimumFiles,
                           const std::function<bool(const Literal&, const QString& source)>& allowed) {
    const QString root = test::sourceFolder() + QStringLiteral("/src/") + folder + u'/';
    QStringList untranslated;
    int files = 0;
    for (QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            untranslated << QStringLiteral("unreadable: ") + path;
            continue;
        }
        ++files;
        const QString source = QString::fromUtf8(file.readAll());
        for (const Literal& literal : literalsOf(path.mid(root.size()), source)) {
            if (test::holdsCjk(literal.text) && !allowed(literal, source))
                untranslated << QStringLiteral("%1/%2:%3: \"%4\"").arg(folder, literal.file).arg(literal.line).arg(literal.text);
        }
    }
    if (files < minimumFiles) untranslated << QStringLiteral("only %1 sources in src/%2").arg(files).arg(folder);
    return untranslated;
}

TEST(UntranslatedTexts, TheScreensSourcesHoldNoChineseJapaneseOrKoreanTextButLogLines) {
    const QStringList untranslated = untranslatedIn(QStringLiteral("ui"), 100, [](const Literal& literal, const QString&) {
        return logLines().contains({literal.file, literal.text});
    });
    EXPECT_EQ(untranslated, QStringList{}) << untranslated.join(u'\n').toStdString();
}

TEST(UntranslatedTexts, TheProgramsSourcesHoldNoChineseJapaneseOrKoreanTextButLogLines) {
    const QStringList untranslated = untranslatedIn(QStringLiteral("app"), 5, [](const Literal& literal, const QString&) {
        return programLogLines().contains({literal.file, literal.text});
    });
    EXPECT_EQ(untranslated, QStringList{}) << untranslated.join(u'\n').toStdString();
}

TEST(UntranslatedTexts, TheCoresChineseJapaneseOrKoreanTextsAreLoggedOrKeptOnPurpose) {
    const QStringList untranslated = untranslatedIn(QStringLiteral("core"), 200, [](const Literal& literal, const QString& source) {
        return isLogCall(statementAround(source, literal.at)) || keptCoreTexts().contains({literal.file, literal.text});
    });
    EXPECT_EQ(untranslated, QStringList{}) << untranslated.join(u'\n').toStdString();
}

TEST(UntranslatedTexts, LogCallsAreToldApartFromShownTexts) {
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("log_.info(QStringLiteral(\"保存\") + x);"), true},
        {QStringLiteral("kvo::log().info(QStringLiteral(\"保存\"));"), true},
        {QStringLiteral("panWorkerLog.warning(QStringLiteral(\"异常\"), error);"), true},
        {QStringLiteral("utilsLog.info(copied ? QStringLiteral(\"成功\") : QStringLiteral(\"失败\"));"), true},
        {QStringLiteral("qDebug().noquote() << QStringLiteral(\"通知\");"), true},
        {QStringLiteral("if (showToast) showToast(QStringLiteral(\"删除成功！\"));"), false},
        {QStringLiteral("pull->resp.msg = QStringLiteral(\"没有更新消息了\");"), false},
        {QStringLiteral("return Error{QStringLiteral(\"文件夹不存在：\") + catalog};"), false},
    };
    for (const auto& [statement, logged] : cases) {
        const QString source = QStringLiteral("void f() {\n    ") + statement + QStringLiteral("\n}\n");
        const std::vector<Literal> found = literalsOf(QStringLiteral("x.cpp"), source);
        ASSERT_FALSE(found.empty()) << statement.toStdString();
        for (const Literal& literal : found)
            EXPECT_EQ(isLogCall(statementAround(source, literal.at)), logged) << statement.toStdString();
    }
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
