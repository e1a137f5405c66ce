#pragma once

// The line protocol of the helper programs that tests drive from another process: one
// command a line on stdin, answers a line each on stdout.

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

namespace kivora::test {

/// Writes one answer line and flushes it.
inline void answerLine(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

/// Runs the event loop, handing each command line (split at spaces) to `run`, which starts
/// its work and answers when done; quits at the end of stdin. Gives exec()'s result.
inline int serveLineCommands(const std::function<void(const QStringList &)> &run)
{
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        // std::cin may hold several lines after one wake-up; take them all.
        do {
            std::string line;
            if (!std::getline(std::cin, line)) {
                QCoreApplication::quit();
                return;
            }
            run(QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts));
        } while (std::cin.rdbuf()->in_avail() > 0);
    });
    return QCoreApplication::exec();
}

} // namespace kivora::test
