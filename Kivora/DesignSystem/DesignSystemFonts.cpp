/*
 * Registers the bundled icon font with Qt and builds the learning font from what the desktop has
 * installed. The two paths are independent: `loadIconFont` works once on the program's resources,
 * while `learningFont` asks the font database anew on each call and lets `roundedFamilyAmong` pick
 * a family. The shared object is created on first use and never deleted, and QML receives that
 * same object.
 */
#include "Kivora/DesignSystem/DesignSystemFonts.h"

#include "Kivora/DesignSystem/DesignSystemLogging.h"
#include "Kivora/DesignSystem/QmlSingleton.h"

#include <QFontDatabase>
#include <QResource>

namespace kivora {

DesignSystemFonts &DesignSystemFonts::shared()
{
    static DesignSystemFonts *fonts = new DesignSystemFonts;
    return *fonts;
}

DesignSystemFonts *DesignSystemFonts::create(QQmlEngine *, QJSEngine *)
{
    return sharedForQml(shared());
}

bool DesignSystemFonts::loadIconFont()
{
    // The static keeps the first outcome, a failure included: later calls neither retry nor repeat
    // the warning.
    static const bool loaded = [] {
        // Read in place from the program's resources (stored uncompressed for it): a font
        // added by its file name would be copied onto the heap for the life of the process.
        const QResource resource(iconFontResource);
        // `fromRawData` only points at the resource's bytes, which is possible when they are
        // stored uncompressed; compressed ones have to be unpacked into a buffer first.
        const QByteArray font = resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size())
            : resource.uncompressedData();
        const int id = QFontDatabase::addApplicationFontFromData(font);
        // A font may load and still carry another family name, under which symbols asking for
        // `iconFamily` would not find it, so both are checked.
        if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(iconFamily)) {
            qCWarning(lcDesignSystem) << "Icon font not loaded from" << iconFontResource;
            return false;
        }
        return true;
    }();
    return loaded;
}

const QStringList &DesignSystemFonts::roundedFamilies()
{
    static const QStringList families{
        QStringLiteral("Nunito"),        QStringLiteral("Varela Round"), QStringLiteral("M PLUS Rounded 1c"),
        QStringLiteral("Rounded Mplus 1c"), QStringLiteral("Quicksand"), QStringLiteral("Comfortaa"),
        QStringLiteral("Dosis"),
    };
    return families;
}

QString DesignSystemFonts::roundedFamilyAmong(const QStringList &installed)
{
    // The outer loop runs over the preferences, so the order of `installed` has no influence:
    // {"Quicksand", "nunito"} gives "Nunito", in this list's spelling.
    for (const QString &family : roundedFamilies()) {
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    return {};
}

QFont DesignSystemFonts::learningFont() const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QString rounded = roundedFamilyAmong(QFontDatabase::families());
    if (!rounded.isEmpty())
        font.setFamilies({rounded});
    font.setPixelSize(learningFontSize);
    return font;
}

} // namespace kivora
