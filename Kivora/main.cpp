#include "Kivora/App/KivoraMacApp.h"
#include "Kivora/App/ProgramRewardDashboard.h"
#include "Kivora/App/ProgramVideoCache.h"
#include "Kivora/App/QtChineseTexts.h"
#include "Kivora/Assistant/AssistantWorkspace.h"
#include "Kivora/DesignSystem/ControlStateReporter.h"
#include "Kivora/DesignSystem/DesktopFileChooser.h"
#include "Kivora/DesignSystem/SceneGraphBackend.h"
#include "Kivora/LibraryMedia/LibraryCoverProvider.h"
#include "Kivora/Learning/RewardDashboardModel.h"
#include "Kivora/Map/MapAddress.h"
#include "Kivora/Migration/MacMigration.h"
#include "Kivora/Pairing/MacPairing.h"
#include "KivoraCore/BoardTables/JunqiLAN.h"
#include "KivoraCore/BoardTables/JunqiTunnel.h"
#include "KivoraCore/Files/MacFiles.h"
#include "KivoraPlatform/Clock/FileOffsetClock.h"
#include "KivoraPlatform/Logging/LoggingSetup.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "KivoraPlatform/Paths/TemporaryLeftovers.h"
#include "KivoraPlatform/SingleInstance/SingleInstance.h"
#ifdef KIVORA_TEST_HOOKS
#include "Kivora/TestFrameTimes.h"
#endif

#include <QApplication>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QThread>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

// The application's own QML modules, linked in statically.
Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_AppShellPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_AppPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_RewardPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_ParentAccessPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_MigrationPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_PairingPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_TypingPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_PracticePlugin)
Q_IMPORT_QML_PLUGIN(Kivora_LearningPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_MapPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_BoardTablePlugin)
Q_IMPORT_QML_PLUGIN(Kivora_LogicGamesPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_ReadingPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_VocabularyPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_ParentCenterPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_AssistantPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_FilesPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_ParentVideoLibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_WebVideoPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_LibraryMediaPlugin)

namespace {

/// A program restarted by a move to or from another computer waits until the program it
/// replaces has ended and closed its files: while that one still holds the one-program lock,
/// this start would be handed over to it and end with it.
void waitForMigrationPredecessor(const QStringList &arguments)
{
    const std::optional<qint32> predecessor = kivora::MacMigration::predecessorOf(arguments);
    std::optional<QDeadlineTimer> ending;
    while (predecessor && kivora::MacMigration::predecessorRuns(*predecessor, ending))
        QThread::msleep(100);
}

/// Lets the web engine hand the board pages', map's and video sites' accessibility trees to
/// the desktop's screen reader. Qt's web engine turns Chromium's renderer accessibility off
/// on Linux unless this variable is set; even with it, the tree is built only while Qt's
/// accessibility is active (a screen reader is running), so a run without one pays nothing.
/// Set before the application object, while this process has a single thread.
void enableWebPageAccessibility()
{
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
}

bool hasArgument(int argc, char **argv, const char *wanted)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], wanted) == 0)
            return true;
    }
    return false;
}

#ifdef KIVORA_TEST_HOOKS
/// Test builds only: end-to-end tests name in KIVORA_TEST_AUTHORITY_FILE the certificate
/// authority of their loopback HTTPS services (the AI service stand-in), trusted beside the
/// system's.
void installTestAuthority()
{
    const QString path = qEnvironmentVariable("KIVORA_TEST_AUTHORITY_FILE");
    if (path.isEmpty())
        return;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(path);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

/// Test builds only: end-to-end tests move the program's awake and continuous clocks ahead
/// by the seconds written in the file that KIVORA_TEST_CLOCK_OFFSET_FILE names.
void installTestClock()
{
    static std::unique_ptr<kivora::FileOffsetClock> clock;
    const QString path = qEnvironmentVariable("KIVORA_TEST_CLOCK_OFFSET_FILE");
    if (path.isEmpty())
        return;
    clock = std::make_unique<kivora::FileOffsetClock>(path);
    kivora::Clock::setCurrent(clock.get());
}

/// Test builds only: the refresh loop pauses the milliseconds KIVORA_TEST_REFRESH_PERIOD_MS
/// gives between its passes, so end-to-end tests of the family's sync wait seconds, not
/// the quarter minutes of a real run, for each change of the parents to arrive.
void installTestRefreshPeriod(kivora::AppDelegate &delegate)
{
    bool valid = false;
    const int period = qEnvironmentVariableIntValue("KIVORA_TEST_REFRESH_PERIOD_MS", &valid);
    if (valid && period > 0)
        delegate.setRefreshPeriod(std::chrono::milliseconds(period));
}

/// Test builds only: a move between two programs of one machine names the loopback address
/// KIVORA_TEST_MIGRATION_LINK_HOST gives in its link, so the test's traffic stays on loopback.
void installTestMigrationLinkHost()
{
    const char *name = kivora::MacMigration::testLinkHostVariable;
    if (qEnvironmentVariableIsSet(name) && !kivora::MacMigration::useLinkHostForTests(qEnvironmentVariable(name)))
        std::fprintf(stderr, "Kivora: %s is not a loopback address; the link names this computer's address\n", name);
}

/// Test builds only: a friends' table names the loopback address KIVORA_TEST_TABLE_LINK_HOST
/// gives in its link, so the test's browser stays on loopback.
void installTestTableLinkHost()
{
    const char *name = kivora::JunqiLAN::testLinkHostVariable;
    if (qEnvironmentVariableIsSet(name) && !kivora::JunqiLAN::useLinkHostForTests(qEnvironmentVariable(name)))
        std::fprintf(stderr, "Kivora: %s is not a loopback address; the link names this computer's address\n", name);
}

/// Test builds only: the study-file receiver listens on 127.0.0.1 alone and writes its port
/// into the file KIVORA_TEST_FILE_RECEIVER_PORT_FILE names, so a test's phone can send to it
/// without a service announcement.
void installTestFileReceiverPort()
{
    const QString path = qEnvironmentVariable("KIVORA_TEST_FILE_RECEIVER_PORT_FILE");
    if (path.isEmpty())
        return;
    kivora::MacFiles::listenOnLoopbackForTests([path](quint16 port) {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::number(port));
        file.commit();
    });
}

/// Test builds only: the public tunnel's probe reaches the public address through the edge
/// stand-in on loopback that KIVORA_TEST_TUNNEL_EDGE names.
void installTestTunnelEdge()
{
    const char *name = kivora::JunqiTunnel::testEdgeVariable;
    if (qEnvironmentVariableIsSet(name) && !kivora::JunqiTunnel::useEdgeForTests(qEnvironmentVariable(name)))
        std::fprintf(stderr, "Kivora: %s is not a loopback address with a port; the probe goes out directly\n", name);
}

/// Test builds only: the map page shows the local site KIVORA_TEST_MAP_ADDRESS names.
void installTestMapSite()
{
    const char *name = kivora::MapAddress::testEnvironmentVariable;
    if (qEnvironmentVariableIsSet(name))
        kivora::MapAddress::useForTests(qEnvironmentVariable(name));
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    // Debug lines only when asked for with QT_LOGGING_RULES.
    kivora::Logging::configure();
    // Decided before anything can touch the disk, so an isolated run never sees real data.
    kivora::AppPaths::configure(hasArgument(argc, argv, kivora::AppPaths::isolatedLaunchArgument));

    // Without a graphics card the windows draw in software, and no OpenGL is loaded. Decided
    // before the application object, while this process has a single thread.
    const kivora::SceneGraphBackend::Choice drawing = kivora::SceneGraphBackend::decide(argc, argv);
    // The map page's web engine is loaded only when that page is first shown; on a graphics
    // card it draws with OpenGL contexts shared with the windows', asked for up front, and
    // in software it draws without OpenGL, as the windows do.
    if (drawing == kivora::SceneGraphBackend::Choice::graphicsApi)
        QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    else
        kivora::SceneGraphBackend::keepOpenGLOut();
    enableWebPageAccessibility();
#ifdef KIVORA_TEST_HOOKS
    installTestClock();
    installTestMapSite();
    installTestAuthority();
    installTestMigrationLinkHost();
    installTestTableLinkHost();
    installTestFileReceiverPort();
    installTestTunnelEdge();
#endif
    // The desktop's own file chooser where the session has one.
    kivora::DesktopFileChooser::chooseBeforeStart();
    QApplication app(argc, argv);
    kivora::ControlStateReporter::install();
    if (!kivora::QtChineseTexts::install(app))
        std::fprintf(stderr, "Kivora: Qt's Chinese translations are missing; Qt's own texts show in English\n");
    QApplication::setApplicationName(QStringLiteral("Kivora"));
    QApplication::setOrganizationName(QStringLiteral("Kivora"));
    // The menu entry's name, so the desktop shows the window with the entry's icon and name.
    QApplication::setDesktopFileName(QStringLiteral("com.veltrin.kivora"));

    // One running program per user: a second start hands its arguments over and ends.
    waitForMigrationPredecessor(QCoreApplication::arguments());
    kivora::SingleInstance instance;
    switch (instance.start(QCoreApplication::arguments())) {
    case kivora::SingleInstance::StartResult::Listening:
        break;
    case kivora::SingleInstance::StartResult::HandedOff:
        return 0;
    case kivora::SingleInstance::StartResult::Failed:
        std::fprintf(stderr, "Kivora: %s\n", qPrintable(instance.errorString()));
        return 1;
    }
    // The lock is held: no other Kivora of this user runs. What a killed or crashed earlier
    // run left in the private temporary folder goes before anything new is written there;
    // the instance's own socket and lock stay (they lie there in an isolated run).
    const QString instanceName = QFileInfo(instance.serverPath()).fileName();
    kivora::TemporaryLeftovers::remove(kivora::AppPaths::privateTempDir(),
                                       {instanceName, instanceName + QStringLiteral(".lock")});

    // The program stays in the status area when its last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    kivora::SceneGraphBackend::use(drawing);
    // The video cache gets its cover maker, page probe, frame screener and tab closing before
    // the video library is first opened.
    kivora::ProgramVideoCache::install();
    // The assistant counts a child's questions by the family day, as the wallet's caps do.
    kivora::SharedAIWorkspace::useFamilyZone(kivora::AssistantWorkspace::childFamilyZone);

    // The rewards page confirms each purchase with the family's rules through the pairing,
    // and a gift order the family confirmed starts a sync pass.
    kivora::RewardDashboardModel::setProgramServices(
        {kivora::ProgramRewardDashboard::rulesCheck(kivora::MacPairing::shared()),
         [] { kivora::MacPairing::shared().requestRefresh(); }});
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Video covers are asked for by address wherever a card shows one, also before the video
    // library's own pages first opened; the provider reads the library only when asked.
    kivora::LibraryCoverProvider::installIn(&engine);
    kivora::KivoraMacApp application(engine);
    QObject::connect(&instance, &kivora::SingleInstance::activationRequested, &application,
                     [&application] { application.delegate().showTrainingWindow(); });
#ifdef KIVORA_TEST_HOOKS
    installTestRefreshPeriod(application.delegate());
#endif
    if (!application.loadScenes())
        return 1;
#ifdef KIVORA_TEST_HOOKS
    // Benchmarks only: the first frame and each click's frame of the windows just made.
    kivora::TestFrameTimes::installFromEnvironment();
#endif
    application.finishLaunching();
    return QApplication::exec();
}
