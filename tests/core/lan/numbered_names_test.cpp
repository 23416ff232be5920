#include "core/lan/numbered_names.h"
#include "core/lan/received_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {
namespace {

void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// The name a received file of `offered` gets in `folder`.
QString receivedAs(const QString& folder, const QString& offered) {
    const Result<CreatedFile> created = createReceivedFile(folder, offered);
    if (!created) return QStringLiteral("error: ") + created.error().message;
    ::close(created->fd);
    return QFileInfo(created->path).fileName();
}

// Each row in a folder of its own: the first free numbered name, whatever is there already.
TEST(NumberedNames, AReceivedFileGetsTheFirstFreeNameOfItsNumbers) {
    const struct {
        std::vector<const char*> existing;
        const char* offered;
        std::vector<const char*> expected;  // the names of files offered one after another
    } cases[] = {
        {{}, "photo.JPG", {"photo.JPG", "photo-2.jpg", "photo-3.jpg"}},
        {{"photo.JPG", "photo-2.jpg"}, "photo.JPG", {"photo-3.jpg", "photo-4.jpg"}},
        {{"a.txt", "a-3.txt", "a-4.txt"}, "a.txt", {"a-2.txt", "a-5.txt", "a-6.txt"}},
        {{"README"}, "README", {"README-2", "README-3"}},
        {{"scan-7.png"}, "scan-7.png", {"scan-2.png", "scan-3.png"}},
        {{".bashrc"}, ".bashrc", {"-2.bashrc", "-3.bashrc"}},
        {{"file-"}, "file-", {"file--2"}},
        {{"x.tar.GZ", "x.tar-2.gz"}, "x.tar.GZ", {"x.tar-3.gz"}},
        // The numbered names of report.pdf and report-1.pdf are one family.
        {{"report.pdf", "report-2.pdf"}, "report-1.pdf", {"report-1.pdf", "report-3.pdf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offered);
        QTemporaryDir dir;
        for (const char* name : c.existing) touch(dir.path() + u'/' + QString::fromUtf8(name));
        for (const char* expected : c.expected)
            EXPECT_EQ(receivedAs(dir.path(), QString::fromUtf8(c.offered)), QString::fromUtf8(expected));
    }
}

// The memory of the last number is only a hint: removed files send the search back to the first
// free number, a file made meanwhile by someone else is never replaced, and a number freed below
// the last one given is not given again.
TEST(NumberedNames, TheRememberedNumberIsCheckedBeforeItIsTrusted) {
    QTemporaryDir dir;
    const QString name = QStringLiteral("same.bin");
    for (int i = 0; i < 5; ++i) receivedAs(dir.path(), name);
    ASSERT_TRUE(QFile::exists(dir.path() + QStringLiteral("/same-5.bin")));

    touch(dir.path() + QStringLiteral("/same-6.bin"));  // another program's
    EXPECT_EQ(receivedAs(dir.path(), name), QStringLiteral("same-7.bin"));
    EXPECT_TRUE(QFile::remove(dir.path() + QStringLiteral("/same-3.bin")));
    EXPECT_EQ(receivedAs(dir.path(), name), QStringLiteral("same-8.bin"));

    for (const char* gone : {"same-8.bin", "same-7.bin", "same-6.bin", "same-5.bin"})
        EXPECT_TRUE(QFile::remove(dir.path() + u'/' + QString::fromLatin1(gone)));
    EXPECT_EQ(receivedAs(dir.path(), name), QStringLiteral("same-3.bin"));
    EXPECT_EQ(receivedAs(dir.path(), name), QStringLiteral("same-5.bin"));

    EXPECT_TRUE(QFile::remove(dir.path() + u'/' + name));
    EXPECT_EQ(receivedAs(dir.path(), name), name);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 5);
}

// A thousand files of one name cost a few probes each, not one per file already there.
TEST(NumberedNames, AThousandFilesOfOneNameCostAFewProbesEach) {
    QTemporaryDir dir;
    NumberedNames names;
    long probes = 0;
    const NumberedNames::Probes counted{
        [&](const QString& name) {
            ++probes;
            const int fd = ::open(QFile::encodeName(dir.path() + u'/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0) return -1;
            ::close(fd);
            return 0;
        },
        [&](const QString& name) {
            ++probes;
            struct stat entry {};
            return ::lstat(QFile::encodeName(dir.path() + u'/' + name).constData(), &entry) == 0;
        }};
    constexpr int kFiles = 1000;
    for (int i = 1; i <= kFiles; ++i) {
        const NumberedNames::Outcome outcome = names.place(dir.path(), QStringLiteral("photo.JPG"), counted, 100000);
        ASSERT_TRUE(outcome.placed);
        ASSERT_EQ(outcome.count, i);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), kFiles);
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/photo-1000.jpg")));
    EXPECT_LE(probes, 3L * kFiles);
}

// Every failure but a taken name ends the search at once and says which number failed.
TEST(NumberedNames, AFailureOtherThanATakenNameStopsTheSearch) {
    NumberedNames names;
    int tries = 0;
    const NumberedNames::Probes refusing{[&](const QString&) {
                                             ++tries;
                                             errno = tries == 1 ? EEXIST : EACCES;
                                             return -1;
                                         },
                                         [](const QString&) { return false; }};
    const NumberedNames::Outcome outcome = names.place(QStringLiteral("/f"), QStringLiteral("a.txt"), refusing, 100);
    EXPECT_FALSE(outcome.placed);
    EXPECT_EQ(outcome.count, 2);
    EXPECT_EQ(errno, EACCES);

    const NumberedNames::Probes full{[](const QString&) {
                                         errno = EEXIST;
                                         return -1;
                                     },
                                     [](const QString&) { return true; }};
    EXPECT_EQ(names.place(QStringLiteral("/f"), QStringLiteral("b.txt"), full, 10).count, 0);
}

}  // namespace
}  // namespace qm
