// Helper process of the journal's concurrency test: appends entries to a journal while the
// test and other copies of this program do the same.
//
//   activity_journal_writer <journal> <writer tag> <count> <padding>
//
// Waits for one line on standard input (so that all writers start together), then appends
// <count> entries whose detail is "<tag>:<index>:" followed by <padding> characters.
#include "KivoraCore/Activity/ActivityLog.h"

#include <QString>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <journal> <tag> <count> <padding>\n", argv[0]);
        return 2;
    }
    const QString journal = QString::fromLocal8Bit(argv[1]);
    const QString tag = QString::fromLocal8Bit(argv[2]);
    const int count = std::stoi(argv[3]);
    const QString padding(std::stoi(argv[4]), u'长');

    std::string start;
    std::getline(std::cin, start);
    try {
        const kivora::ActivityLog log(journal, kivora::ActivityLog::AppendOnlyFlag::off);
        for (int i = 0; i < count; ++i) {
            log.append({.date = kivora::Date::now(),
                        .actor = QStringLiteral("系统"),
                        .action = QStringLiteral("并发测试"),
                        .detail = tag + u':' + QString::number(i) + u':' + padding,
                        .module = kivora::ActivityModule::lifecycle});
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
