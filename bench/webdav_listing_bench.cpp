// What a large drive folder's listing costs: a 100,000-entry PROPFIND answer as Apache's mod_dav
// writes it (files and some folders, each with its type, size and modification time) is parsed
// into entries as the drive list gets them. Goal: under 0.5 s. The baseline is the date parse the
// listing used before (QLocale with a format, 40-60 us a date) over the same dates; the listing
// paid it on top of everything else. Then the transfer records of the listed entries are looked
// up in a database of 1,000 transfers, as the drive list does it for the folder at once, against
// the baseline of one look-up per entry, each answered to the application thread.
//
//   webdav_listing_bench [entries] [runs]   (defaults 100000, 5)
#include "bench_support.h"
#include "cpu_use.h"

#include "core/db/app_database.h"
#include "core/db/pan_entity_dao.h"
#include "core/drive/webdav_listing.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QString kBaseUrl = QStringLiteral("http://127.0.0.1:8080/dav/photos/");

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

QString httpDateOf(const QDateTime& utc) {
    return QLocale::c().toString(utc, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
}

QByteArray responseOf(const QString& href, bool folder, qint64 size, const QString& modified) {
    QString xml = QStringLiteral("<D:response xmlns:lp1=\"DAV:\" xmlns:lp2=\"http://apache.org/dav/props/\">\n"
                                 "<D:href>%1</D:href>\n<D:propstat>\n<D:prop>\n")
                      .arg(href);
    if (folder) {
        xml += QStringLiteral("<lp1:resourcetype><D:collection/></lp1:resourcetype>\n");
    } else {
        xml += QStringLiteral("<lp1:resourcetype/>\n<D:getcontenttype>image/jpeg</D:getcontenttype>\n"
                              "<lp1:getcontentlength>%1</lp1:getcontentlength>\n")
                   .arg(size);
    }
    xml += QStringLiteral("<lp1:getlastmodified>%1</lp1:getlastmodified>\n</D:prop>\n"
                          "<D:status>HTTP/1.1 200 OK</D:status>\n</D:propstat>\n</D:response>\n")
               .arg(modified);
    return xml.toUtf8();
}

// The folder itself first, then one folder in a hundred and files named as a camera names them.
QByteArray listingOf(int entries, QStringList& dates) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\">\n";
    const QDateTime start(QDate(2021, 3, 1), QTime(9, 0), Qt::UTC);
    xml += responseOf(QStringLiteral("/dav/photos/"), true, 0, httpDateOf(start));
    for (int i = 0; i < entries; ++i) {
        const QString date = httpDateOf(start.addSecs(static_cast<qint64>(i) * 977));
        dates.append(date);
        const bool folder = i % 100 == 0;
        const QString name = QStringLiteral("IMG_%1%2").arg(i, 6, 10, QChar(u'0')).arg(folder ? QStringLiteral("/") : QStringLiteral(".jpg"));
        xml += responseOf(QStringLiteral("/dav/photos/") + name, folder, 1000000 + i, date);
    }
    xml += "</D:multistatus>\n";
    return xml;
}

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds until the records of every path are known, one look-up for all or one per path.
std::pair<double, double> recordLookups(const std::vector<qm::WebDavEntry>& entries) {
    QTemporaryDir home;
    qm::AppDatabase database(qm::AppDatabase::Options{.folder = home.path()});
    const qm::PanEntityDao dao(database);
    for (std::size_t i = 0; i < 1000; ++i) {
        qm::PanLocalEntity record;
        record.fileName = entries[i * 7].name;
        record.panPath = entries[i * 7].path;
        record.localPath = QStringLiteral("/home/user/Downloads/") + entries[i * 7].name;
        qm::bench::check(qm::bench::wait(dao.addRecord(record.toCompanion())).ok(), "store a transfer record");
    }
    std::vector<QString> paths;
    for (const qm::WebDavEntry& entry : entries) paths.push_back(entry.path);

    auto start = Clock::now();
    const auto found = qm::bench::wait(dao.getPanLocalEntities(paths));
    const double whole = millisSince(start);
    qm::bench::check(found.ok() && found->size() == entries.size() && (*found)[7], "look the records up at once");

    start = Clock::now();
    QEventLoop loop;
    std::size_t answered = 0;
    for (const QString& path : paths) {
        dao.getPanLocalEntity(path).then(&loop, [&](const qm::Result<std::optional<qm::PanLocalEntity>>&) {
            if (++answered == paths.size()) loop.quit();
        });
    }
    loop.exec();
    return {whole, millisSince(start)};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QStringList dates;
    const QByteArray listing = listingOf(entries, dates);

    // On a busy machine the wall time counts the waits for a CPU too: the parsing thread's CPU
    // time is printed beside it.
    std::vector<double> parses;
    std::vector<double> parseCpu;
    std::vector<qm::WebDavEntry> parsedEntries;
    for (int run = 0; run < runs; ++run) {
        const double cpuBefore = qm::bench::mainThreadCpuSeconds();
        const auto start = Clock::now();
        auto parsed = qm::parseFolderListing(listing, kBaseUrl);
        parses.push_back(millisSince(start));
        parseCpu.push_back((qm::bench::mainThreadCpuSeconds() - cpuBefore) * 1000.0);
        if (!parsed || parsed->size() != static_cast<std::size_t>(entries) || !parsed->back().modified) {
            std::fprintf(stderr, "failed: the listing did not parse into %d dated entries\n", entries);
            return 1;
        }
        parsedEntries = std::move(parsed).value();
    }

    // Baseline: the former date parse alone, over the same dates.
    const auto start = Clock::now();
    int parsedDates = 0;
    for (const QString& date : dates) {
        QDateTime time = QLocale::c().toDateTime(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
        time.setTimeSpec(Qt::UTC);
        parsedDates += time.toLocalTime().isValid() ? 1 : 0;
    }
    const double baseline = millisSince(start);
    if (parsedDates != entries) {
        std::fprintf(stderr, "failed: the baseline parsed %d of %d dates\n", parsedDates, entries);
        return 1;
    }

    std::printf("listing of %d entries, %.1f MiB\n", entries, static_cast<double>(listing.size()) / (1024.0 * 1024.0));
    std::printf("parse into entries: %8.1f ms, CPU %.0f ms (medians of %d; goal < 500 ms)\n", median(parses),
                median(parseCpu), runs);
    std::printf("baseline, the former date parse alone: %8.1f ms\n", baseline);
    std::printf("load average %s\n", loadAverage().c_str());
    if (entries >= 7000) {
        const auto [whole, perEntry] = recordLookups(parsedEntries);
        std::printf("transfer records of the folder, one look-up: %8.1f ms\n", whole);
        std::printf("baseline, one look-up per entry:            %8.1f ms\n", perEntry);
        std::printf("load average %s\n", loadAverage().c_str());
    }
    return 0;
}
