#include "tests/e2e/FamilyDesktopDriver.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/PairedFamily.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"

#include "KivoraPlatform/Cloud/CloudFaults.h"

#include <QDeadlineTimer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace kivora;
using namespace kivora::test;
using Driver = FamilyDesktopDriver;

namespace {

/// Journal lines written before the program starts: three batches of the upload.
constexpr int seededLines = 250;
constexpr qsizetype uploadBatch = 100;
/// Each save of the computer's account waits this long in the cloud during the first run: the
/// kill lands while the second batch waits, after the parents saw the first one.
constexpr int saveDelayMs = 15000;
constexpr int uploadLimitMs = 180000;

} // namespace

/// The real program, paired with the family, uploads its journal into the family's activity
/// zone as its sync pass starts, and is killed with SIGKILL while that upload runs: the
/// parents' device (the family peer in its own process) has read the first batch, the next
/// one still waits in the cloud. Started again on the same data folder, the program's next
/// pass uploads the rest; the parents' download and archive then hold every journal line
/// once, in the archive's order, and a second download adds nothing.
class ActivityUploadDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_driver.isConnected(), "no X display: run this test under xvfb-run"); }

    void everyJournalLineReachesTheParentsOnceAcrossAKill()
    {
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));
        Driver::setUpComputer(QStringLiteral("2468"), QStringLiteral("小禾"), std::nullopt);
        m_family.pair(desktop);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(askTheComputersJournal(QStringLiteral("record %1").arg(seededLines)), QStringLiteral("recorded"));

        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        CloudFaults(m_family.cloudFolder())
            .delayNext(CloudOperation::ModifyRecords, saveDelayMs, 1000, m_family.computerAccount());
        {
            KivoraProcess kivora(QStringList{});
            kivora.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("disabled:"));
            QVERIFY(m_driver.launch(kivora, desktop, reader));
            // Under way: the parents read the first batch while the next one waits in the cloud.
            QVERIFY2(waitForTheParents([](const QStringList &events) { return events.size() >= uploadBatch; }),
                     "the parents never saw the first batch of the journal");
            kivora.process().kill();
            QVERIFY(kivora.process().waitForFinished(15000));
        }
        const QStringList atTheKill = journalLines();
        QVERIFY(atTheKill.size() >= seededLines);
        const QStringList before = archivedEvents();
        QVERIFY2(before.size() >= uploadBatch && before.size() < atTheKill.size(),
                 qPrintable(QStringLiteral("%1 of %2 lines were in the archive at the kill")
                                .arg(before.size())
                                .arg(atTheKill.size())));
        CloudFaults(m_family.cloudFolder()).clear();

        {
            KivoraProcess kivora(QStringList{});
            kivora.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("disabled:"));
            QVERIFY(m_driver.launch(kivora, desktop, reader));
            const QSet<QString> wanted(atTheKill.cbegin(), atTheKill.cend());
            QSet<QString> missing = wanted;
            const bool uploaded = waitForTheParents([&wanted, &missing](const QStringList &events) {
                missing = wanted - QSet<QString>(events.cbegin(), events.cend());
                return missing.isEmpty();
            });
            QStringList missingLines;
            for (const QByteArray &line : Driver::journal().split('\n'))
                for (const QString &event : missing)
                    if (line.contains(event.section(':', 1).toUtf8()))
                        missingLines << QString::fromUtf8(line);
            QVERIFY2(uploaded, qPrintable(QStringLiteral("%1 lines never reached the parents after the restart: %2 %3")
                                              .arg(missing.size())
                                              .arg(QStringList(missing.cbegin(), missing.cend()).join(' '), missingLines.join('\n'))));
            kivora.process().kill();
            QVERIFY(kivora.process().waitForFinished(15000));
        }

        // Lines the second run wrote after its pass read the journal may wait for the next
        // pass; every line in the archive is the journal's own, once, in the archive's order.
        const QStringList archived = archivedEvents();
        const QSet<QString> inArchive(archived.cbegin(), archived.cend());
        QStringList journalInArchive;
        for (const QString &line : journalLines())
            if (inArchive.contains(line))
                journalInArchive << line;
        QCOMPARE(archived, inArchiveOrder(journalInArchive));
        for (const QString &line : atTheKill)
            QVERIFY2(inArchive.contains(line), qPrintable(line + QStringLiteral(" is missing in the archive")));
        // Downloading again adds nothing.
        QCOMPARE(m_family.parents().ask("download " + m_archive.path(), 60000), QStringLiteral("downloaded 0"));
        QCOMPARE(archivedEvents(), archived);
    }

private:
    /// Asks a family peer working in the program's own data folder (this process's
    /// environment is the desktop's), while the program does not run.
    QString askTheComputersJournal(const QString &command)
    {
        CloudHelperProcess computer(QStringLiteral(KIVORA_FAMILY_PEER),
                                    QStringList{m_family.cloudFolder(), m_family.computerAccount()},
                                    QProcessEnvironment::systemEnvironment());
        return computer.ask(command, 60000);
    }

    /// The journal's lines for the family that the parents' archive keeps, in their order (those
    /// written before the pairing and those bound for it), as the family peer writes events.
    QStringList journalLines()
    {
        const QString answer = askTheComputersJournal(QStringLiteral("journal ") + m_family.family());
        if (!answer.startsWith(QStringLiteral("journal "))) {
            qWarning().noquote() << answer;
            return {};
        }
        return answer.section(' ', 1).split(',', Qt::SkipEmptyParts);
    }

    /// The parents download into their archive and read it: newest first.
    QStringList archivedEvents()
    {
        const QString downloaded = m_family.parents().ask("download " + m_archive.path(), 60000);
        if (!downloaded.startsWith(QStringLiteral("downloaded "))) {
            qWarning().noquote() << downloaded;
            return {};
        }
        return m_family.parents().ask("events " + m_archive.path() + " 100000", 60000).section(' ', 1).split(',', Qt::SkipEmptyParts);
    }

    /// Downloads again each time the last download is read until `enough` holds for the
    /// archive; false after the wall-clock limit.
    bool waitForTheParents(const std::function<bool(const QStringList &)> &enough)
    {
        QDeadlineTimer deadline(uploadLimitMs);
        while (!deadline.hasExpired()) {
            if (enough(archivedEvents()))
                return true;
            QTest::qWait(200);
        }
        return false;
    }

    FamilyDesktopDriver m_driver;
    PairedFamily m_family;
    QTemporaryDir m_archive;
};

KIVORA_REGISTER_TEST(ActivityUploadDesktopTest)
#include "ActivityUploadDesktopTest.moc"
