/*
 * Runs the logging program as a child process under chosen logging rules and checks which of its
 * lines reach stderr. loggedWith does the running, and both tests search the text it returns. A
 * new process for each case matters because Qt takes its rules from the environment when logging
 * starts up.
 */
#include "tests/support/TestRegistry.h"

#include <QProcess>
#include <QTest>

namespace {

/// The stderr of the logging program run with `rules` in QT_LOGGING_RULES (none if null).
QByteArray loggedWith(const QString &rules)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Rules or a configuration file set in the caller's own environment would change the outcome,
    // so both are taken out first.
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    environment.remove(QStringLiteral("QT_LOGGING_CONF"));
    // Null leaves the variable unset, while an empty string that is not null would still set it.
    if (!rules.isNull())
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(LOGGING_PROGRAM), {});
    // This text holds none of the lines searched for. A check that a line is absent would pass on
    // it, so each test also looks for one that must be present.
    if (!program.waitForFinished(15000) || program.exitCode() != 0)
        return "the logging program failed";
    return program.readAllStandardError();
}

} // namespace

class LoggingSetupTest : public QObject {
    Q_OBJECT

private slots:
    void debugLinesOnlyWhenAskedFor_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("categoryDebug");
        QTest::addColumn<bool>("plainDebug");
        QTest::newRow("no rules") << QString() << false << false;
        // The uncategorised line stays off because qDebug() logs to Qt's "default" category, which
        // this pattern does not match.
        QTest::newRow("the program's debug lines") << QStringLiteral("com.veltrin.kivora.*.debug=true") << true << false;
        QTest::newRow("one category") << QStringLiteral("com.veltrin.kivora.Probe.debug=true") << true << false;
        QTest::newRow("another category") << QStringLiteral("com.veltrin.kivora.App.debug=true") << false << false;
        QTest::newRow("every debug line") << QStringLiteral("*.debug=true") << true << true;
    }

    void debugLinesOnlyWhenAskedFor()
    {
        QFETCH(QString, rules);
        QFETCH(bool, categoryDebug);
        QFETCH(bool, plainDebug);
        const QByteArray logged = loggedWith(rules);
        QCOMPARE(logged.contains("category debug line"), categoryDebug);
        QCOMPARE(logged.contains("plain debug line"), plainDebug);
        // Info and warnings are written either way.
        QVERIFY2(logged.contains("info line") && logged.contains("warning line"), logged.constData());
    }

    // The web engine describes its start-up (about 30 lines) only when asked for; its
    // warnings still show.
    void webEngineStartUpOnlyWhenAskedFor()
    {
        const QByteArray logged = loggedWith(QString());
        QVERIFY2(!logged.contains("web engine start-up line"), logged.constData());
        QVERIFY2(logged.contains("web engine warning line"), logged.constData());
        // Asking for the line shows that its absence above comes from filtering and not from a
        // program that never logs it.
        QVERIFY(loggedWith(QStringLiteral("qt.webenginecontext.info=true")).contains("web engine start-up line"));
    }
};

KIVORA_REGISTER_TEST(LoggingSetupTest)
#include "LoggingSetupTest.moc"
