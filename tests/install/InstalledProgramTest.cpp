/*
 * Installs the build into a temporary prefix once, then checks the result from outside. The test
 * slots take their paths from installed() and read the files directly, hand them to a validator
 * through runTool(), or load and start the binaries. The Debian package test is the exception: it
 * packs from the build folder and does not look at the prefix. The tools run as child processes,
 * and their whole output becomes the failure message.
 */
#include "Kivora/DocumentModule/DocumentModule.h"
#include "Kivora/MediaModule/MediaModuleLoader.h"
#include "KivoraPlatform/Modules/ProgramModule.h"

#include "tests/e2e/KivoraProcess.h"
#include "tests/support/AppendOnlyFlags.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora::test;

namespace {

// The base name of the desktop, metainfo, icon and polkit files, and also the Icon value expected
// in the menu entry.
const QString appID = QStringLiteral("com.veltrin.kivora");

struct ToolRun {
    // -1 stands for a run without a normal end: not started, out of time or crashed.
    int exitCode = -1;
    QString output; ///< stdout and stderr together
};

/// Runs `program` with `arguments` to its end (at most `seconds`).
ToolRun runTool(const QString &program, const QStringList &arguments, int seconds = 120,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Both channels arrive in one text, so a failed check can print the tool's errors along with
    // its normal output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // This is also false when the program could not be started, so a missing tool comes back as -1
    // with its name in the output.
    if (!process.waitForFinished(seconds * 1000)) {
        process.kill();
        // kill() only sends the signal; this second wait lets the process end before its output is
        // read and the QProcess is destroyed.
        process.waitForFinished();
        return {-1, QStringLiteral("%1 did not finish: %2").arg(program, QString::fromUtf8(process.readAll()))};
    }
    // The exit code means nothing after a crash, so a crash becomes -1 and fails every check for
    // 0.
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {exitCode, QString::fromUtf8(process.readAll())};
}

/// The values of the dynamic section's `tag` entries ("NEEDED", "RUNPATH") of the ELF file at
/// `path`, as readelf prints them between brackets.
QStringList dynamicEntries(const QString &path, const QString &tag)
{
    const ToolRun read = runTool(QStringLiteral("readelf"), {QStringLiteral("--dynamic"), QStringLiteral("--wide"), path});
    QStringList values;
    // With the tag NEEDED, a line such as "(NEEDED) Shared library: [libmpv.so.2]" yields
    // libmpv.so.2: the tag in parentheses, anything up to the next opening bracket, then the text
    // inside the brackets.
    const QRegularExpression entry(QStringLiteral("\\(%1\\)[^\\[]*\\[([^\\]]*)\\]").arg(tag));
    for (const QRegularExpressionMatch &match : entry.globalMatch(read.output))
        values.append(match.captured(1));
    return values;
}

/// The value of `key` in the "[Desktop Entry]" group of the desktop file at `path`.
QString desktopEntryValue(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Each group header sets the flag anew, so a key of the same name in a later group is not
        // taken. The "=" is part of the comparison below: a search for "Name" does not stop at
        // "Name[zh_CN]=".
        if (line.startsWith(u'['))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    // A missing key gives the same empty string as a file that cannot be opened.
    return {};
}

} // namespace

/// Kivora as `cmake --install` puts it in place, in a temporary prefix: the files a desktop
/// and a software centre read pass their validators, the icon is there in every size, the
/// licences are shipped, the Debian package has no lintian error, and the installed program
/// starts from its menu entry and registers the installed binary to start at login.
class InstalledProgramTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots and skips them when it fails, so they can count on
    // a filled prefix. The build folder must already be built, as --install only copies what is
    // there.
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        const ToolRun install = runTool(QStringLiteral(KIVORA_CMAKE),
                                        {QStringLiteral("--install"), QStringLiteral(KIVORA_BUILD_DIR),
                                         QStringLiteral("--prefix"), m_prefix.path()});
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    }

    void theMenuEntryIsValid()
    {
        const QString entry = installed(QStringLiteral("share/applications/%1.desktop").arg(appID));
        const ToolRun validation = runTool(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY2(validation.exitCode == 0, qPrintable(validation.output));
        // Checked apart from the exit code, so the word "error" in the output fails the test even
        // when the validator ends with 0.
        QVERIFY2(!validation.output.contains(QStringLiteral("error")), qPrintable(validation.output));
        QCOMPARE(desktopEntryValue(entry, QStringLiteral("Icon")), appID);
        QVERIFY(!desktopEntryValue(entry, QStringLiteral("Name[zh_CN]")).isEmpty());
        // The list is split at its semicolons and compared item by item, so a longer category that
        // merely contains the word does not count.
        QVERIFY(desktopEntryValue(entry, QStringLiteral("Categories")).split(u';').contains(QStringLiteral("Education")));
    }

    void theSoftwareCentreDescriptionIsValidAndNamesThisRelease()
    {
        const QString metainfo = installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(appID));
        // --no-net keeps the validator from looking up the links in the file, so the result does
        // not depend on a network.
        const ToolRun validation = runTool(QStringLiteral("appstreamcli"),
                                           {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
        QVERIFY2(validation.exitCode == 0, qPrintable(validation.output));
        QFile file(metainfo);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The newest release comes first; it is the version being built.
        const QRegularExpressionMatch release = QRegularExpression(QStringLiteral("<release version=\"([^\"]+)\"")).match(text);
        QVERIFY(release.hasMatch());
        // match() stops at its first hit, so only the first release element is compared with the
        // built version.
        QCOMPARE(release.captured(1), QStringLiteral(KIVORA_VERSION));
        QVERIFY(text.contains(QStringLiteral("<content_rating type=\"oars-1.1\">")));
        QVERIFY(text.contains(QStringLiteral("<screenshot type=\"default\">")));
        // Every screenshot named is one the repository keeps for the homepage.
        const QDir screenshots(qEnvironmentVariable("KIVORA_TEST_SOURCE_DIR") + QStringLiteral("/resources/screenshots"));
        // Counted because a loop over no matches would pass without having checked a single
        // picture.
        int named = 0;
        for (const QRegularExpressionMatch &image :
             QRegularExpression(QStringLiteral("<image>[^<]*/screenshots/([^<]+)</image>")).globalMatch(text)) {
            ++named;
            // The format comes from opening the picture, so a missing or unreadable file gives an
            // empty format and fails here too.
            QCOMPARE(QImageReader(screenshots.filePath(image.captured(1))).format(), QByteArray("png"));
        }
        QVERIFY(named >= 1);
    }

    // Qt Test calls this first and then runs the slot without "_data" once for each row.
    void theIconIsInTheThemeInEverySize_data()
    {
        QTest::addColumn<int>("size");
        for (const int size : {16, 24, 32, 48, 64, 128, 256, 512})
            QTest::addRow("%dx%d", size, size) << size;
    }

    void theIconIsInTheThemeInEverySize()
    {
        QFETCH(int, size);
        // The first arg() fills both places of %1: size 48 gives the folder 48x48.
        const QString picture = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(appID));
        QImageReader reader(picture);
        QCOMPARE(reader.format(), QByteArray("png"));
        // The size is read from the picture itself, so one of the wrong size in the right folder
        // fails.
        QCOMPARE(reader.size(), QSize(size, size));
        // There is one scalable icon for all sizes, so this check simply repeats with each row.
        QVERIFY(QFile::exists(installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(appID))));
    }

    void theLicencesAndThePolkitActionAreInstalled_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("licence overview") << QStringLiteral("share/doc/kivora/copyright");
        QTest::newRow("release history") << QStringLiteral("share/doc/kivora/changelog.gz");
        QTest::newRow("icon font's copyright") << QStringLiteral("share/doc/kivora/fonts/MaterialIcons-Regular.LICENSE");
        QTest::newRow("icon font's licence") << QStringLiteral("share/doc/kivora/fonts/MaterialIcons-Regular.Apache-2.0.txt");
        QTest::newRow("dictionary's licence") << QStringLiteral("share/doc/kivora/dictionary/CC-BY-SA-4.0.txt");
        QTest::newRow("dictionary's changes") << QStringLiteral("share/doc/kivora/dictionary/README.md");
        QTest::newRow("polkit action") << QStringLiteral("share/polkit-1/actions/%1.policy").arg(appID);
    }

    void theLicencesAndThePolkitActionAreInstalled()
    {
        QFETCH(QString, path);
        // QFileInfo gives size 0 for a missing file, so one comparison catches both absent and
        // empty files.
        QVERIFY2(QFileInfo(installed(path)).size() > 0, qPrintable(path));
    }

    // The program itself must not link the media and document libraries, while its two modules
    // must. The folder of the modules is worked out from the binary's own run path, so the test
    // loads them from where the installed program would look.
    void theInstalledProgramOpensTheMediaAndDocumentLibrariesOnlyThroughItsModules()
    {
        const QString binary = installed(QStringLiteral("bin/kivora"));
        const QStringList needed = dynamicEntries(binary, QStringLiteral("NEEDED"));
        // This also shows that readelf delivered a list; without it, an empty output would pass
        // the next check.
        QVERIFY2(needed.contains(QStringLiteral("libQt6Core.so.6")), qPrintable(needed.join(u' ')));
        // Only the start of the name is fixed, so any version matches: libavcodec.so.61 is caught
        // by "lib" and "avcodec". NEEDED holds direct dependencies only, not those of the
        // libraries named there.
        static const QRegularExpression mediaLibrary(QStringLiteral("^lib(mpv|avformat|avcodec|avutil|swscale|opencv_|poppler|tesseract|gomp)"));
        QVERIFY2(needed.filter(mediaLibrary).isEmpty(), qPrintable(needed.join(u' ')));
        // The modules' folder on the program's run path, relative to the program's own folder.
        const QStringList runPath = dynamicEntries(binary, QStringLiteral("RUNPATH"));
        // A run path of several folders is still one entry, joined by colons. first() below relies
        // on this check.
        QCOMPARE(runPath.size(), 1);
        QVERIFY2(runPath.first().startsWith(QStringLiteral("$ORIGIN/")), qPrintable(runPath.first()));
        // $ORIGIN is the dynamic linker's word for the folder of the binary. For a prefix /p,
        // "$ORIGIN/../lib/kivora" becomes /p/bin/../lib/kivora and, cleaned, /p/lib/kivora. The
        // text is copied first because replace() changes it in place.
        const QString folder = QDir::cleanPath(QString(runPath.first()).replace(QStringLiteral("$ORIGIN"), installed(QStringLiteral("bin"))));
        QVERIFY2(folder.startsWith(installed(QStringLiteral("lib"))), qPrintable(folder));
        const QString media = folder + u'/' + QLatin1String(kivora::MediaModuleLoader::fileName);
        // Opened with the program's own loader and file name, so a module that is installed but
        // cannot be loaded fails with the loader's reason.
        const kivora::MediaModuleLoader::Result opened = kivora::MediaModuleLoader::open(QFile::encodeName(media));
        QVERIFY2(opened.module, qPrintable(opened.problem));
        // The other half of the rule: the link that the program must not have has to be in the
        // module.
        QVERIFY(dynamicEntries(media, QStringLiteral("NEEDED")).contains(QStringLiteral("libmpv.so.2")));
        const QString documents = folder + QStringLiteral("/libkivora-documents.so");
        const auto reader = kivora::ProgramModule::openServices<kivora::DocumentModule>(QFile::encodeName(documents),
                                                                                      kivora::documentModuleEntryName);
        QVERIFY2(reader.module, qPrintable(reader.problem));
        QVERIFY(dynamicEntries(documents, QStringLiteral("NEEDED")).contains(QStringLiteral("libtesseract.so.5")));
    }

    void theInstalledProgramStartsFromItsMenuEntryAndLogsInFromThere()
    {
        // A missing display is a failure here, not a skipped test.
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        const QString entry = installed(QStringLiteral("share/applications/%1.desktop").arg(appID));
        // Only the first word is the command; "kivora %U" gives "kivora", without the field code
        // that a desktop would fill in.
        const QString command = desktopEntryValue(entry, QStringLiteral("Exec")).section(u' ', 0, 0);
        // As a desktop does: the entry's command, looked up on a PATH that has the prefix's bin.
        const QString binary = QStandardPaths::findExecutable(command, {installed(QStringLiteral("bin"))});
        // findExecutable() searches only the folder given and returns an empty string when it
        // finds nothing, so a copy elsewhere on the machine cannot stand in for the installed one.
        QCOMPARE(binary, installed(QStringLiteral("bin/kivora")));

        QTemporaryDir home;
        // The order of these declarations matters, as they are undone in reverse: first the
        // process object goes, then the flags are cleared, and last the home is removed, which
        // could fail while a file is still append-only.
        const auto clearFlags = qScopeGuard([&home] { clearAppendOnlyFlags(home.path()); });
        KivoraProcess kivora(QStringList{});
        // Has to come before start(), like the environment below, which keeps the run away from
        // the real home.
        kivora.process().setProgram(binary);
        kivora.setEnvironment(QStringLiteral("HOME"), home.path());
        kivora.setEnvironment(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        kivora.setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        kivora.setEnvironment(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        // No desktop keyring: the program keeps its keys in its private folder.
        kivora.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        QVERIFY(kivora.start());
        std::optional<uint32_t> window;
        // Lives outside the check because the failure message is a pointer into this array.
        QByteArray errors;
        // The search is repeated on each poll and its result stays in `window`, so after the check
        // it holds the window that was found.
        QTRY_VERIFY2_WITH_TIMEOUT((window = m_display.findWindow(QStringLiteral("Kivora"))).has_value(),
                                  (errors += kivora.errorOutput()).constData(), 20000);

        const QString loginItem = home.filePath(QStringLiteral("config/autostart/kivora.desktop"));
        // Polled, since the login item may be written later than the window appears. Its path
        // follows from the XDG_CONFIG_HOME set above.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(loginItem), 10000);
        // The whole value is compared: the full path of the installed binary in double quotes,
        // with no arguments after it.
        QCOMPARE(desktopEntryValue(loginItem, QStringLiteral("Exec")), u'"' + binary + u'"');

        m_keyboard.focus(*window);
        // Leaves time for the focus to move before the keys are sent.
        QTest::qWait(300);
        m_keyboard.chord(XKeyInjector::ControlL, XKeyInjector::Q);
        // The home is new, so no PIN can be left from an earlier run. The exit code is read only
        // after this wait has succeeded.
        QVERIFY2(kivora.waitForExit(15000), "no PIN is set, yet the program did not quit");
        QCOMPARE(kivora.process().exitCode(), 0);
    }

    void theDebianPackageHasNoLintianError()
    {
        QTemporaryDir packaging;
        // -B sends the package to the temporary folder, so a package from an earlier run cannot be
        // mistaken for this one.
        const ToolRun pack = runTool(QStringLiteral(KIVORA_CPACK),
                                     {QStringLiteral("--config"), QStringLiteral(KIVORA_BUILD_DIR "/CPackConfig.cmake"),
                                      QStringLiteral("-B"), packaging.path()},
                                     300);
        QVERIFY2(pack.exitCode == 0, qPrintable(pack.output));
        // Version 1.2.0 would give kivora_1.2.0_amd64.deb; the architecture is fixed, so the test
        // expects an amd64 build.
        const QString package = packaging.filePath(QStringLiteral("kivora_%1_amd64.deb").arg(QStringLiteral(KIVORA_VERSION)));
        QVERIFY2(QFile::exists(package), qPrintable(pack.output));

        // lintian leaves a cache file of its ELF readers in the temporary folder: give it the test's own.
        QProcessEnvironment lintEnvironment = QProcessEnvironment::systemEnvironment();
        lintEnvironment.insert(QStringLiteral("TMPDIR"), packaging.path());
        // With this option errors make the exit code non-zero, while warnings alone leave it at 0.
        const ToolRun lint = runTool(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error"), package},
                                     300, lintEnvironment);
        QVERIFY2(lint.exitCode == 0, qPrintable(lint.output));
        // What dpkg-shlibdeps found, beside the run-time modules listed by hand.
        const ToolRun fields = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), package, QStringLiteral("Depends")});
        // A search within the text, so a package name with a suffix, such as libqt6core6t64,
        // passes as well.
        QVERIFY2(fields.output.contains(QStringLiteral("libqt6core6")), qPrintable(fields.output));
        QVERIFY2(fields.output.contains(QStringLiteral("qml6-module-qtquick-controls")), qPrintable(fields.output));
        // The modules' libraries, which the program itself does not link.
        for (const char *library : {"libmpv2", "libtesseract5", "libpoppler-qt6-3"})
            QVERIFY2(fields.output.contains(QLatin1String(library)), qPrintable(fields.output));
        // Read-aloud works on every installed computer: the speech service with a voice.
        const QStringList depends = fields.output.trimmed().split(QStringLiteral(", "));
        for (const char *speech : {"qt6-speech-speechd-plugin", "speech-dispatcher", "speech-dispatcher-espeak-ng"})
            QVERIFY2(depends.contains(QLatin1String(speech)), qPrintable(fields.output));
    }

private:
    // Only joins the path to the prefix; whether the file exists is for the caller to check.
    QString installed(const QString &path) const { return m_prefix.filePath(path); }

    // Deleted with its contents when the test object is destroyed.
    QTemporaryDir m_prefix;
    // Used, like m_keyboard, only by the test that starts the program.
    XWindowProbe m_display;
    XKeyInjector m_keyboard;
};

// The class has Q_OBJECT in a .cpp file, so moc's output must be included after it.
KIVORA_REGISTER_TEST(InstalledProgramTest)
#include "InstalledProgramTest.moc"
