/*
 * Tests whether the portal can choose files and which folders the chooser starts in, using
 * temporary data folders and a temporary home. The first test writes a D-Bus service file and a
 * portal description into separate folders and asks for one answer from both. The second points
 * HOME and XDG_CONFIG_HOME at the temporary home, reads the chooser's folders, and puts both
 * variables back before comparing.
 */
#include "Kivora/DesignSystem/DesktopFileChooser.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;

namespace {

void writeDataFile(const QString &path, const QByteArray &content)
{
    // QFile::open does not create missing folders, so the path above the file is made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

/// The desktop's file chooser is used only where the portal can choose files, and the
/// chooser opens in the person's own folders.
class DesktopFileChooserTest : public QObject {
    Q_OBJECT

private slots:
    void portalChoosesFilesOnlyWithServiceAndBackEnd_data()
    {
        QTest::addColumn<bool>("service");
        QTest::addColumn<QByteArray>("backEnd");
        QTest::addColumn<bool>("chooses");
        const QByteArray chooser = "[portal]\nDBusName=org.freedesktop.impl.portal.desktop.gtk\n"
                                   "Interfaces=org.freedesktop.impl.portal.FileChooser;org.freedesktop.impl.portal.AppChooser;\n";
        const QByteArray secretsOnly = "[portal]\nDBusName=org.freedesktop.secrets\n"
                                       "Interfaces=org.freedesktop.impl.portal.Secret\nUseIn=gnome\n";
        QTest::newRow("service and a chooser") << true << chooser << true;
        QTest::newRow("a chooser without the service") << false << chooser << false;
        // This back end exists, but its Interfaces line lists no FileChooser, so finding some
        // portal description is not enough.
        QTest::newRow("the service with only a keyring") << true << secretsOnly << false;
        QTest::newRow("the service without back ends") << true << QByteArray() << false;
    }

    void portalChoosesFilesOnlyWithServiceAndBackEnd()
    {
        QFETCH(bool, service);
        QFETCH(QByteArray, backEnd);
        QFETCH(bool, chooses);
        QTemporaryDir system;
        QTemporaryDir local;
        if (service)
            writeDataFile(system.filePath("dbus-1/services/org.freedesktop.portal.Desktop.service"),
                      "[D-BUS Service]\nName=org.freedesktop.portal.Desktop\n");
        // With empty content no file is written, so that row sees a data folder holding no back
        // end at all.
        if (!backEnd.isEmpty())
            writeDataFile(local.filePath("xdg-desktop-portal/portals/back-end.portal"), backEnd);
        // The service and the back end may come from different data folders.
        QCOMPARE(DesktopFileChooser::portalChoosesFiles({local.path(), system.path()}), chooses);
    }

    void startsInThePersonsFolders()
    {
        QTemporaryDir home;
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
        // Of the two folders named below only this one is made, which gives one folder that exists
        // and one that is gone.
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("视频")));
        writeDataFile(home.filePath(".config/user-dirs.dirs"),
                  "XDG_VIDEOS_DIR=\"$HOME/视频\"\nXDG_PICTURES_DIR=\"$HOME/图片\"\n");
        const DesktopFileChooser &chooser = DesktopFileChooser::shared();
        const QUrl videos = chooser.videosFolder();
        // A folder the desktop names but that is gone: the home folder.
        const QUrl pictures = chooser.picturesFolder();
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the temporary home set for later tests.
        qputenv("XDG_CONFIG_HOME", oldConfig);
        qputenv("HOME", oldHome);
        QCOMPARE(videos, QUrl::fromLocalFile(home.filePath(QStringLiteral("视频"))));
        QCOMPARE(pictures, QUrl::fromLocalFile(home.path()));
        // Asked with the old environment back, so the exact folder depends on the machine and only
        // its form is checked.
        QVERIFY(chooser.documentsFolder().isLocalFile());
        QVERIFY(chooser.documentsFolder() != QUrl::fromLocalFile(QDir::currentPath()));
    }
};

KIVORA_REGISTER_TEST(DesktopFileChooserTest)
#include "DesktopFileChooserTest.moc"
