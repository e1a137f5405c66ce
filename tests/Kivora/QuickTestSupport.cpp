/*
 * Hands QML tests pictures, avatars and files through one object shared by the whole process, and
 * prepares the test program around them. The application hook sets up paths, the icon font and
 * that object; the engine hook then adds the import path.
 */
#include "tests/Kivora/QuickTestSupport.h"

#include "tests/support/AppendOnlyFlags.h"
#include "tests/support/FatalSignalReport.h"
#include "tests/support/TestImages.h"

#include "Kivora/DesignSystem/DesignSystemFonts.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlEngine>

namespace kivora::test {

void QuickTestSupport::registerSingleton()
{
    // Static, because the registration keeps only the pointer: the object must still exist
    // whenever an engine looks the singleton up.
    static QuickTestSupport support;
    qmlRegisterSingletonInstance("KivoraTest", 1, 0, "TestSupport", &support);
}

QByteArray QuickTestSupport::pngBytes(const QColor &colour, int width, int height) const
{
    return test::pngPicture(colour, width, height);
}

ChildAvatarValue QuickTestSupport::presetAvatar(int rawValue) const
{
    return ChildAvatarValue(ChildAvatar::preset(ChildAvatar::Preset(rawValue)));
}

ChildAvatarValue QuickTestSupport::photoAvatar(const QByteArray &bytes) const
{
    return ChildAvatarValue(ChildAvatar::photo(bytes));
}

QString QuickTestSupport::outputPath(const QString &fileName) const
{
    // With the variable unset the working directory is used: "a.png" becomes "./a.png".
    return qEnvironmentVariable("KIVORA_TEST_OUTPUT_DIR", QStringLiteral(".")) + QLatin1Char('/') + fileName;
}

QUrl QuickTestSupport::homeFile(const QString &fileName, const QByteArray &bytes) const
{
    QFile file(QDir::home().filePath(fileName));
    // An older file of that name is replaced. A short write counts as a failure too, and qFatal
    // ends the run there.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return QUrl::fromLocalFile(file.fileName());
}

void QuickTestSetup::applicationAvailable()
{
    reportFatalSignals();
    AppPaths::configure(false);
    DesignSystemFonts::loadIconFont();
    QuickTestSupport::registerSingleton();
}

void QuickTestSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

void QuickTestSetup::cleanupTestCase()
{
    clearTestHomeAppendOnlyFlags();
}

} // namespace kivora::test
