// The program's file chooser opens in the person's folder of the kind it is given, with the
// desktop's user folders of a home of the test's own; a screen reader hears its controls.
#include "Kivora/DesignSystem/DesktopFileChooser.h"
#include "Kivora/DesignSystem/FileChooserReaderNames.h"
#include "tests/support/QuickReaderItems.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Brings the statically linked QML module into the test program, so that the engines below can
// resolve Kivora.DesignSystem.
Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)

using namespace kivora;

class DesktopFileDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // The environment belongs to the whole process, so the values found at the start are kept here
    // until cleanupTestCase puts them back.
    QByteArray m_oldHome;
    QByteArray m_oldConfig;

private slots:
    // Runs once before the first test. The variables are set before any dialog is made, so each
    // dialog looks up its folder in the temporary home.
    void initTestCase()
    {
        m_oldHome = qgetenv("HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(".config").toUtf8());
        // All three folders must exist: a missing one would make the chooser fall back to the home
        // folder, and its row would fail.
        for (const char *folder : {"视频", "图片", "文档"})
            QVERIFY(QDir(m_home.path()).mkpath(QString::fromUtf8(folder)));
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral(".config")));
        // The file is closed when this function returns, so its lines are on disk before the first
        // test reads them.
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
        // Declared before the dialog, so it is destroyed after it; QML objects must not outlive
        // their engine.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Kivora/DesignSystem/DesktopFileDialog.qml")));
        // The kind is passed as an initial property, so it is already set when the dialog's
        // bindings and completion handlers first run. If creation fails the pointer is null and
        // the next line prints the component's errors.
        std::unique_ptr<QObject> dialog(component.createWithInitialProperties({{QStringLiteral("startIn"), int(startIn)}}));
        QVERIFY2(dialog, qPrintable(component.errorString()));
        QCOMPARE(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(m_home.filePath(folder)));
    }

    // Qt's own chooser: its button to the folder above, its filter of file types and the row
    // of each file and folder have names, also after it moves to another folder.
    void aScreenReaderHearsTheChoosersControls()
    {
        // The folder and the file are made before the dialog opens, so its first listing already
        // holds one row of each sort.
        QVERIFY(QDir(m_home.filePath(QStringLiteral("文档"))).mkpath(QStringLiteral("旧作业")));
        QFile work(m_home.filePath(QStringLiteral("文档/作业.txt")));
        QVERIFY(work.open(QIODevice::WriteOnly));
        work.close();
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // The dialog needs a visible window to open in. The alias on the window lets the test
        // reach the dialog through an ordinary property.
        component.setData("import QtQuick\nimport Kivora.DesignSystem\n"
                          "Window { width: 800; height: 600; visible: true\n"
                          "  property alias dialog: chooser\n"
                          "  DesktopFileDialog { id: chooser; startIn: DesktopFileChooser.Documents } }",
                          QUrl());
        std::unique_ptr<QObject> made(component.create());
        QVERIFY2(made, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(made.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QObject *dialog = made->property("dialog").value<QObject *>();
        QVERIFY(QMetaObject::invokeMethod(dialog, "open"));
        // The search starts one level above the content item where there is one, so that items
        // lying beside the content are found too.
        QQuickItem *scene = window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
        // Opening builds the controls over several turns of the event loop, so this waits for the
        // first name; the filter is then checked without waiting.
        QTRY_VERIFY(kivora::test::readerNamed(scene, FileChooserReaderNames::upButtonName));
        QVERIFY(kivora::test::readerNamed(scene, FileChooserReaderNames::filterName));
        // The rows come from a folder listing that can arrive later than the controls, so they get
        // a wait of their own.
        QTRY_VERIFY(kivora::test::readerNamed(scene, QStringLiteral("作业.txt")));
        QVERIFY(kivora::test::readerNamed(scene, QStringLiteral("旧作业")));
        // Into the folder: its rows are named too.
        QFile inner(m_home.filePath(QStringLiteral("文档/旧作业/第一课.txt")));
        QVERIFY(inner.open(QIODevice::WriteOnly));
        inner.close();
        // Moving the open dialog replaces its rows. 第一课.txt exists only in the inner folder, so
        // finding its name shows that new rows are named, not just the first ones.
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(m_home.filePath(QStringLiteral("文档/旧作业"))));
        QTRY_VERIFY(kivora::test::readerNamed(scene, QStringLiteral("第一课.txt")));
    }
};

KIVORA_REGISTER_TEST(DesktopFileDialogTest)
#include "DesktopFileDialogTest.moc"
