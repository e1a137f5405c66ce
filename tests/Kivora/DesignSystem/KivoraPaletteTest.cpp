/*
 * Pins the exact colours, gradients, raw values and picker texts of the three themes. Colour rows
 * carry a property name, which is looked up through the palette's meta-object, so the names are
 * tested together with the values. Themes travel through the data tables as ints and are cast back
 * in the tests. The remaining tests cover comparison, parsing of raw values and the defaults used
 * before a theme is picked.
 */
#include "Kivora/DesignSystem/EnvironmentValues.h"
#include "Kivora/DesignSystem/KivoraPalette.h"
#include "Kivora/DesignSystem/KivoraThemeKind.h"
#include "tests/support/TestRegistry.h"

#include <QMetaProperty>
#include <QTest>

using namespace kivora;

namespace {

// Reads a colour by its property name, the way QML would find it. A name that is not a property
// gives an invalid QColor, which the caller checks, so a renamed property fails with its name
// instead of comparing as black.
QColor colourOf(const KivoraPalette &palette, const char *name)
{
    const QMetaObject &meta = KivoraPalette::staticMetaObject;
    const int index = meta.indexOfProperty(name);
    return index < 0 ? QColor() : meta.property(index).readOnGadget(&palette).value<QColor>();
}

} // namespace

class KivoraPaletteTest : public QObject {
    Q_OBJECT

private slots:
    void everyColourOfEveryTheme_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QColor>("expected");

        struct Row {
            const char *name;
            QColor warm, green, night;
        };
        // These four are the same in every theme, so each is written once and repeated across its
        // row; brandPrimary differs by theme and is spelled out.
        const QColor warm(232, 139, 43), mint(40, 154, 138), coral(222, 107, 83), gold(217, 155, 38);
        const Row rows[] = {
            {"canvas", {250, 245, 235}, {242, 247, 241}, {26, 32, 51}},
            {"canvasGradientTop", {255, 249, 238}, {247, 250, 239}, {32, 40, 62}},
            {"canvasGradientBottom", {247, 239, 223}, {232, 242, 232}, {24, 29, 48}},
            {"sidebar", {243, 236, 223}, {230, 240, 229}, {20, 25, 40}},
            {"sidebarDivider", {225, 212, 189}, {203, 221, 203}, {54, 63, 90}},
            {"card", {255, 253, 249}, {252, 253, 251}, {35, 42, 64}},
            {"cardSubtle", {247, 240, 227}, {234, 242, 232}, {42, 50, 75}},
            {"cardBorder", {230, 218, 196}, {211, 227, 210}, {59, 69, 102}},
            {"cardShadow", QColor::fromRgbF(98 / 255.f, 71 / 255.f, 44 / 255.f, 0.11f),
             QColor::fromRgbF(52 / 255.f, 84 / 255.f, 61 / 255.f, 0.11f), QColor::fromRgbF(8 / 255.f, 12 / 255.f, 24 / 255.f, 0.32f)},
            {"inkPrimary", {43, 35, 27}, {31, 48, 36}, {245, 239, 228}},
            {"inkSecondary", {109, 95, 78}, {82, 106, 88}, {198, 190, 174}},
            {"inkMuted", {120, 106, 89}, {98, 117, 102}, {171, 165, 151}},
            {"brandPrimary", {79, 91, 213}, {46, 125, 107}, {94, 110, 230}},
            {"brandWarm", warm, warm, warm},
            {"brandMint", mint, mint, mint},
            {"brandCoral", coral, coral, coral},
            {"brandGold", gold, gold, gold},
        };
        // Each of the 17 colours becomes three test rows, 51 in all, named by theme and colour so
        // that a failure tells which value is off.
        for (const Row &row : rows) {
            QTest::addRow("warmLight %s", row.name) << int(KivoraThemeKind::warmLight) << QByteArray(row.name) << row.warm;
            QTest::addRow("eyeCareGreen %s", row.name) << int(KivoraThemeKind::eyeCareGreen) << QByteArray(row.name) << row.green;
            QTest::addRow("cozyNight %s", row.name) << int(KivoraThemeKind::cozyNight) << QByteArray(row.name) << row.night;
        }
    }

    void everyColourOfEveryTheme()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, name);
        QFETCH(QColor, expected);
        const QColor actual = colourOf(KivoraPalette(KivoraThemeKind(kind)), name.constData());
        QVERIFY2(actual.isValid(), name.constData());
        // rgb() leaves out the alpha, so cardShadow would pass here with any opacity.
        QCOMPARE(actual.rgb(), expected.rgb());
        // Alpha is compared in whole percent to allow for rounding in how it is stored: 0.11 must
        // give 11, and the colours written without alpha must give 100.
        QCOMPARE(qRound(actual.alphaF() * 100), qRound(expected.alphaF() * 100));
    }

    void heroGradientHasTwoStopsFirstFirst_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::newRow("warmLight") << int(KivoraThemeKind::warmLight) << QColor(255, 228, 175) << QColor(253, 235, 216);
        QTest::newRow("eyeCareGreen") << int(KivoraThemeKind::eyeCareGreen) << QColor(213, 236, 217) << QColor(238, 243, 215);
        QTest::newRow("cozyNight") << int(KivoraThemeKind::cozyNight) << QColor(48, 61, 102) << QColor(65, 55, 81);
    }

    void heroGradientHasTwoStopsFirstFirst()
    {
        QFETCH(int, kind);
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        const KivoraPalette palette{KivoraThemeKind(kind)};
        QCOMPARE(palette.heroGradient, (QList<QColor>{first, second}));
        QCOMPARE(palette.heroGradientStops().size(), 2);
        // The stops come as variants for QML. Checking the second one shows that the order is kept
        // as well as the number.
        QCOMPARE(palette.heroGradientStops().at(1).value<QColor>(), second);
    }

    void palettesCompareFieldByField()
    {
        QCOMPARE(KivoraPalette(KivoraThemeKind::cozyNight), KivoraPalette(KivoraThemeKind::cozyNight));
        QVERIFY(KivoraPalette(KivoraThemeKind::cozyNight) != KivoraPalette(KivoraThemeKind::warmLight));
        KivoraPalette changed(KivoraThemeKind::warmLight);
        // Only the gradient differs after this, so the comparison must look into the list and not
        // just at the plain colours.
        changed.heroGradient.removeLast();
        QVERIFY(changed != KivoraPalette(KivoraThemeKind::warmLight));
        QVERIFY(KivoraPalette(KivoraThemeKind::cozyNight).isDark());
        QVERIFY(!KivoraPalette(KivoraThemeKind::eyeCareGreen).isDark());
    }

    void rawValuesAreExactAndInPickerOrder_data()
    {
        QTest::addColumn<QString>("rawValue");
        QTest::addColumn<int>("kind");
        QTest::newRow("warmLight") << "warmLight" << int(KivoraThemeKind::warmLight);
        QTest::newRow("eyeCareGreen") << "eyeCareGreen" << int(KivoraThemeKind::eyeCareGreen);
        QTest::newRow("cozyNight") << "cozyNight" << int(KivoraThemeKind::cozyNight);
        // A kind of -1 means that no theme may be found. Matching is exact, so a single capital
        // letter is enough to be refused.
        QTest::newRow("other case") << "CozyNight" << -1;
        QTest::newRow("unknown") << "sepia" << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void rawValuesAreExactAndInPickerOrder()
    {
        QFETCH(QString, rawValue);
        QFETCH(int, kind);
        const std::optional<KivoraThemeKind> parsed = KivoraThemeKinds::fromRawValue(rawValue);
        // For -1 the result must be empty and the block below is skipped. For cozyNight, kind 2,
        // the value must turn back into the same word.
        QCOMPARE(parsed.has_value(), kind >= 0);
        if (parsed) {
            QCOMPARE(int(*parsed), kind);
            QCOMPARE(KivoraThemeKinds::rawValue(*parsed), rawValue);
            // The enum's number is also its place in the picker: cozyNight is 2 and must stand at
            // index 2, so reordering either one alone fails here.
            QCOMPARE(int(KivoraThemeKinds::allCases().at(kind)), kind);
        }
    }

    void pickerTitlesAndSymbols()
    {
        QCOMPARE(KivoraThemeKinds::shortTitle(KivoraThemeKind::warmLight), QStringLiteral("暖阳"));
        QCOMPARE(KivoraThemeKinds::fullTitle(KivoraThemeKind::warmLight), QStringLiteral("暖阳绘本"));
        QCOMPARE(KivoraThemeKinds::shortTitle(KivoraThemeKind::eyeCareGreen), QStringLiteral("护眼"));
        QCOMPARE(KivoraThemeKinds::shortTitle(KivoraThemeKind::cozyNight), QStringLiteral("夜读"));
        const QString green = KivoraThemeKinds::fullTitle(KivoraThemeKind::eyeCareGreen);
        const QString night = KivoraThemeKinds::fullTitle(KivoraThemeKind::cozyNight);
        // Checked by length and by the half shared with the short title, so the other two
        // characters are left open.
        QVERIFY(green.size() == 4 && green.startsWith(QStringLiteral("护眼")));
        QVERIFY(night.size() == 4 && night.endsWith(QStringLiteral("夜读")));
        QCOMPARE(KivoraThemeKinds::pickerSymbol(KivoraThemeKind::cozyNight), QStringLiteral("moon.stars.fill"));
        QCOMPARE(KivoraThemeKinds::pickerSymbolColor(KivoraThemeKind::warmLight), QColor(232, 139, 43));
        // Each theme's symbol colour has its own rule: this one follows the theme's brandPrimary,
        // while cozyNight's below is a separate colour, lighter than its brandPrimary of 94, 110,
        // 230.
        QCOMPARE(KivoraThemeKinds::pickerSymbolColor(KivoraThemeKind::eyeCareGreen),
                 KivoraPalette(KivoraThemeKind::eyeCareGreen).brandPrimary);
        QCOMPARE(KivoraThemeKinds::pickerSymbolColor(KivoraThemeKind::cozyNight), QColor(123, 140, 255));
    }

    void environmentStartsWithWarmLight()
    {
        // Two ways to get a palette without naming a theme, the environment's default and the
        // default constructor, must agree on warmLight.
        QCOMPARE(KivoraPaletteKey::defaultValue(), KivoraPalette(KivoraThemeKind::warmLight));
        QCOMPARE(KivoraPalette(), KivoraPalette(KivoraThemeKind::warmLight));
    }
};

KIVORA_REGISTER_TEST(KivoraPaletteTest)
#include "KivoraPaletteTest.moc"
