#include "Kivora/DesignSystem/DesignSystemFonts.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QResource>
#include <QTest>

using namespace kivora;

class DesignSystemFontsTest : public QObject {
    Q_OBJECT

private slots:
    // The font comes from the program's own resources, and its ligatures shape a symbol
    // name into one glyph one em wide (a missing font draws the name's letters).
    void theIconFontLoadsFromTheResources()
    {
        // This test's font configuration hides the desktop's copy (nothing loaded it yet).
        QVERIFY(!QFontDatabase::families().contains(DesignSystemFonts::iconFamily));
        QVERIFY(QFile::exists(DesignSystemFonts::iconFontResource));
        // Kept as it is in the program, so loading it copies nothing.
        QCOMPARE(QResource(DesignSystemFonts::iconFontResource).compressionAlgorithm(), QResource::NoCompression);
        QVERIFY(DesignSystemFonts::loadIconFont());
        QVERIFY(DesignSystemFonts::loadIconFont());
        QVERIFY(QFontDatabase::families().contains(DesignSystemFonts::iconFamily));

        QFont font(DesignSystemFonts::iconFamily);
        font.setPixelSize(40);
        QCOMPARE(QFontInfo(font).family(), DesignSystemFonts::iconFamily);
        QVERIFY(qAbs(QFontMetricsF(font).horizontalAdvance(QStringLiteral("chevron_left")) - 40.0) < 1.0);
    }

    void theRoundedFamilyIsTheFirstKnownOneInstalled_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QStringList{"DejaVu Sans", "Noto Sans CJK SC"} << QString();
        QTest::newRow("one") << QStringList{"DejaVu Sans", "Quicksand"} << QStringLiteral("Quicksand");
        QTest::newRow("preference order") << QStringList{"Comfortaa", "Varela Round", "Nunito Sans"}
                                          << QStringLiteral("Varela Round");
        QTest::newRow("case of the desktop's list") << QStringList{"nunito"} << QStringLiteral("Nunito");
    }

    void theRoundedFamilyIsTheFirstKnownOneInstalled()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, expected);
        QCOMPARE(DesignSystemFonts::roundedFamilyAmong(installed), expected);
    }

    void theLearningFontIs18InTheRoundedFamilyWhereThereIsOne()
    {
        const QFont font = DesignSystemFonts::shared().learningFont();
        QCOMPARE(font.pixelSize(), 18);
        const QString rounded = DesignSystemFonts::roundedFamilyAmong(QFontDatabase::families());
        const QString expected =
            rounded.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family() : rounded;
        QCOMPARE(font.family(), expected);
    }
};

KIVORA_REGISTER_TEST(DesignSystemFontsTest)
#include "DesignSystemFontsTest.moc"
