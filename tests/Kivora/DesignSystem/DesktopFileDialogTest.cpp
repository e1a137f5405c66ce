// The program's file chooser opens in the person's folder of the kind it is given, with the
// desktop's user folders of a home of the test's own.
#include "Kivora/DesignSystem/DesktopFileChooser.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)

using namespace kivora;

class DesktopFileDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;

private slots:
    void initTestCase()
    {
        m_oldHome = qgetenv("HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(".config").toUtf8());
        for (const char *folder : {"视频", "图片", "文档"})
            QVERIFY(QDir(m_home.path()).mkpath(QString::fromUtf8(folder)));
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral(".config")));
        QFile dirs(m_home.filePath(".config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_VIDEOS_DIR=\"$HOME/视频\"\nXDG_PICTURES_DIR=\"$HOME/图片\"\n"
                   "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n");
    }

    void cleanupTestCase()
    {
        qputenv("HOME", m_oldHome);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    void eachKindOpensInItsOwnFolder_data()
    {
        QTest::addColumn<DesktopFileChooser::Folder>("startIn");
        QTest::addColumn<QString>("folder");
        QTest::newRow("videos") << DesktopFileChooser::Folder::Videos << QStringLiteral("视频");
        QTest::newRow("pictures") << DesktopFileChooser::Folder::Pictures << QStringLiteral("图片");
        QTest::newRow("documents") << DesktopFileChooser::Folder::Documents << QStringLiteral("文档");
    }

    void eachKindOpensInItsOwnFolder()
    {
        QFETCH(DesktopFileChooser::Folder, startIn);
        QFETCH(QString, folder);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Kivora/DesignSystem/DesktopFileDialog.qml")));
        std::unique_ptr<QObject> dialog(component.createWithInitialProperties({{QStringLiteral("startIn"), int(startIn)}}));
        QVERIFY2(dialog, qPrintable(component.errorString()));
        QCOMPARE(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(m_home.filePath(folder)));
    }
};

KIVORA_REGISTER_TEST(DesktopFileDialogTest)
#include "DesktopFileDialogTest.moc"
