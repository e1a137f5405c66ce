#pragma once

// Runs stockfish or fairy-stockfish (UCI) for "go perft N" on a position given as FEN.

#include <QElapsedTimer>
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

/// A perft run of the engine: its node count (-1 when the program could not be run) and the
/// seconds from sending the position until the count arrived, after the engine had started
/// and answered "readyok" (its process start left out).
struct PerftOracleRun {
    qint64 nodes = -1;
    double seconds = 0;
};

/// Reads the engine's output until `pattern` matches it (at most ten minutes).
inline QRegularExpressionMatch awaitPerftOracleOutput(QProcess &process, const QRegularExpression &pattern)
{
    QString output;
    for (int waited = 0; waited < 600000; waited += 50) {
        process.waitForReadyRead(50);
        output += QString::fromUtf8(process.readAllStandardOutput());
        const QRegularExpressionMatch match = pattern.match(output);
        if (match.hasMatch() || process.state() != QProcess::Running)
            return match;
    }
    return {};
}

/// Runs "go perft `depth`" on `fen`; `variant` empty for standard chess.
inline PerftOracleRun runTimedPerftOracle(const QString &program, const QString &variant, const QString &fen, int depth)
{
    QProcess process;
    process.start(perftOracleProgram(program), {});
    if (!process.waitForStarted(10000))
        return {};
    QString setup = QStringLiteral("uci\nsetoption name Threads value 1\n");
    if (!variant.isEmpty())
        setup += QStringLiteral("setoption name UCI_Variant value %1\n").arg(variant);
    process.write((setup + QStringLiteral("isready\n")).toUtf8());
    static const QRegularExpression readyLine(QStringLiteral("readyok"));
    static const QRegularExpression nodesLine(QStringLiteral("Nodes searched: (\\d+)"));
    PerftOracleRun run;
    if (awaitPerftOracleOutput(process, readyLine).hasMatch()) {
        QElapsedTimer timer;
        timer.start();
        process.write(QStringLiteral("position fen %1\ngo perft %2\n").arg(fen).arg(depth).toUtf8());
        const QRegularExpressionMatch nodes = awaitPerftOracleOutput(process, nodesLine);
        run.seconds = timer.nsecsElapsed() / 1e9;
        if (nodes.hasMatch())
            run.nodes = nodes.captured(1).toLongLong();
    }
    process.write("quit\n");
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
    return run;
}

/// The engine's node count; `variant` empty for standard chess; -1 when the program could not be run.
inline qint64 runPerftOracle(const QString &program, const QString &variant, const QString &fen, int depth)
{
    return runTimedPerftOracle(program, variant, fen, depth).nodes;
}

} // namespace kivora::test
