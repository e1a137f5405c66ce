// What the migration window shows for a failed step: the failure's sentence, then what the
// parents can do, as a sentence of its own.
#include "Kivora/Migration/MigrationFailureText.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Migration/MigrationLAN.h"
#include "KivoraCore/Migration/MigrationSnapshot.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Network/NetworkErrorText.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <cerrno>
#include <functional>

using namespace kivora;

namespace {

using Failure = std::function<void()>;

// Both advice texts are spelled out here instead of being read from the code under test, so a
// changed wording there fails the rows that expect it.
const QString moveItemOut = QStringLiteral("请把该项目移出 Kivora 的数据文件夹，再重新开启迁移服务。");
const QString restartService = QStringLiteral("请重新开启迁移服务再试；这台电脑上的资料不会改变。");

} // namespace

// QTest carries column values as meta types, so the callable is declared as one. The macro
// specialises a Qt template and has to stand in the global namespace, outside the unnamed one.
Q_DECLARE_METATYPE(Failure)

class MigrationFailureTextTest : public QObject {
    Q_OBJECT

private slots:
    void eachFailureSaysWhatToDoNext_data()
    {
        // A row holds a callable, not an exception object: thrown when the test runs, the failure
        // keeps its concrete type, which a copy held as std::exception would lose.
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("sender");
        QTest::addColumn<QString>("shown");
        // The lambdas below capture these by value because they run in the test function, after
        // this one has returned.
        const QString refused = NetworkErrorText::described(QNetworkReply::ConnectionRefusedError);
        const QString timedOut = NetworkErrorText::described(QNetworkReply::TimeoutError);
        QTest::newRow("symbolic link")
            << Failure([] { throw KivoraError(MigrationSnapshot::symbolicLinkText + "FileLibrary/shared"); }) << true
            << MigrationSnapshot::symbolicLinkText + "FileLibrary/shared。" + moveItemOut;
        QTest::newRow("pipe") << Failure([] { throw KivoraError(MigrationSnapshot::specialFileText + "Files/odd"); })
                              << true << MigrationSnapshot::specialFileText + "Files/odd。" + moveItemOut;
        // This text is expected without an added "。", while the two rows above, which end in a
        // path, get one before the advice.
        QTest::newRow("sentence already ended")
            << Failure([] { throw KivoraError(MigrationSnapshot::chunkLengthText); }) << true
            << MigrationSnapshot::chunkLengthText + restartService;
        QTest::newRow("refused on the new computer")
            << Failure([refused] { throw MigrationLAN::NetworkFailure(refused); }) << false
            << refused + "。" + MigrationLAN::interruptedText;
        QTest::newRow("timed out on the new computer")
            << Failure([timedOut] { throw MigrationLAN::NetworkFailure(timedOut); }) << false
            << timedOut + "。" + MigrationLAN::interruptedText;
        // The same refused connection as above, but with sender true: the advice changes from
        // interruptedText to restartService, so the side matters as well as the error.
        QTest::newRow("listener on the old computer")
            << Failure([refused] { throw MigrationLAN::NetworkFailure(refused); }) << true
            << refused + "。" + restartService;
        QTest::newRow("no room") << Failure([] { throw FileError(QStringLiteral("/data/x"), QStringLiteral("write"), ENOSPC); })
                                 << false
                                 << FileError(QStringLiteral("/data/x"), QStringLiteral("write"), ENOSPC).message() + "。"
                + QStringLiteral("请在这台电脑上腾出磁盘空间，再点「继续迁移」。");
        // The failure is itself interruptedText, so the sentence is expected once, not followed by
        // a second copy as advice.
        QTest::newRow("the old computer's own sentence")
            << Failure([] { throw KivoraError(MigrationLAN::interruptedText); }) << false << MigrationLAN::interruptedText;
    }

    void eachFailureSaysWhatToDoNext()
    {
        QFETCH(Failure, failure);
        QFETCH(bool, sender);
        try {
            failure();
            QFAIL("no failure");
        } catch (const std::exception &thrown) {
            QTEST(migrationFailureText(thrown, sender), "shown");
        }
    }
};

KIVORA_REGISTER_TEST(MigrationFailureTextTest)
#include "MigrationFailureTextTest.moc"
