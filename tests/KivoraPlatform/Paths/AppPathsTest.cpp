#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace kivora;

class AppPathsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { AppPaths::configure(false); }

    void normalFoldersFollowXdg()
    {
        AppPaths::configure(false);
        QVERIFY(!AppPaths::isIsolated());
        QCOMPARE(AppPaths::dataRoot(), qEnvironmentVariable("XDG_DATA_HOME") + "/Kivora");
        QCOMPARE(AppPaths::cacheRoot(), qEnvironmentVariable("XDG_CACHE_HOME") + "/Kivora");
        QCOMPARE(AppPaths::configRoot(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/Kivora");
    }

    void isolatedFoldersLiveInOnePrivateTemporaryFolder()
    {
        AppPaths::configure(true);
        const QString root = AppPaths::isolatedRoot();
        QVERIFY(AppPaths::isIsolated());
        QVERIFY(root.startsWith(QDir::tempPath()));
        QCOMPARE(kivora::test::fileModeOf(root), 0700u);
        for (const QString &path : {AppPaths::dataRoot(), AppPaths::cacheRoot(), AppPaths::configRoot()}) {
            QVERIFY2(path.startsWith(root + "/"), qPrintable(path));
            QVERIFY(!path.startsWith(qEnvironmentVariable("HOME")));
        }
    }

    void isolatedFolderIsFreshEachTimeAndRemovedAfterwards()
    {
        AppPaths::configure(true);
        const QString first = AppPaths::isolatedRoot();
        QDir().mkpath(AppPaths::dataRoot());
        AppPaths::configure(true);
        QVERIFY(AppPaths::isolatedRoot() != first);
        QVERIFY(!QFileInfo::exists(first));
    }

    void privateTempDirIsOwnerOnly()
    {
        AppPaths::configure(true);
        const QString path = AppPaths::privateTempDir();
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(kivora::test::fileModeOf(path), 0700u);
    }
};

KIVORA_REGISTER_TEST(AppPathsTest)
#include "AppPathsTest.moc"
