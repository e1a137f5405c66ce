#pragma once

// Runs stockfish or fairy-stockfish (UCI) for "go perft N" on a position given as FEN.

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

#include <optional>

namespace kivora::test {

/// The engine's path: on PATH or in /usr/games, where Debian puts it.
inline QString perftOracleProgram(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/games")});
    return path;
}

/// The engine's node count; `variant` empty for standard chess; -1 when the program could not be run.
inline qint64 runPerftOracle(const QString &program, const QString &variant, const QString &fen, int depth)
{
    QProcess process;
    process.start(perftOracleProgram(program), {});
    if (!process.waitForStarted(10000))
        return -1;
    QString script = QStringLiteral("uci\nsetoption name Threads value 1\n");
    if (!variant.isEmpty())
        script += QStringLiteral("setoption name UCI_Variant value %1\n").arg(variant);
    script += QStringLiteral("position fen %1\ngo perft %2\n").arg(fen).arg(depth);
    process.write(script.toUtf8());
    QString output;
    static const QRegularExpression nodesLine(QStringLiteral("Nodes searched: (\\d+)"));
    for (int waited = 0; waited < 600000; waited += 50) {
        process.waitForReadyRead(50);
        output += QString::fromUtf8(process.readAllStandardOutput());
        const QRegularExpressionMatch match = nodesLine.match(output);
        if (match.hasMatch()) {
            process.write("quit\n");
            process.waitForFinished(5000);
            return match.captured(1).toLongLong();
        }
        if (process.state() != QProcess::Running)
            break;
    }
    process.kill();
    process.waitForFinished();
    return -1;
}

} // namespace kivora::test
