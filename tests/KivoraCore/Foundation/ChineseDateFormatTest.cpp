/*
 * Checks the Chinese text that chineseFormatted gives for a date style, a time style and a zone. A
 * data table runs one fixed instant through combinations of styles, and separate tests cover
 * zones, fixed offsets, fractional seconds and the shared locale. The zone is passed in every
 * call, so the expected text does not depend on the machine's own zone.
 */
#include "KivoraCore/Foundation/ChineseDateFormat.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

// QTest data columns carry values as metatypes, so both enums are declared as such; the macro has
// to stand at global scope.
Q_DECLARE_METATYPE(kivora::DateStyle)
Q_DECLARE_METATYPE(kivora::TimeStyle)

namespace {

/// 2024-03-10 08:30:00 UTC, a Sunday: 16:30 in Beijing.
const Date sundayMorningUtc = Date::fromUnixSeconds(1710059400);

QTimeZone zone(const char *id)
{
    return QTimeZone(QByteArray(id));
}

} // namespace

class ChineseDateFormatTest : public QObject {
    Q_OBJECT

private slots:
    void styles_data()
    {
        QTest::addColumn<DateStyle>("dateStyle");
        QTest::addColumn<TimeStyle>("timeStyle");
        QTest::addColumn<QString>("text");

        QTest::newRow("numeric date") << DateStyle::Numeric << TimeStyle::Omitted << "2024/3/10";
        // Abbreviated and Long give the same text; only Complete adds the weekday.
        QTest::newRow("abbreviated date") << DateStyle::Abbreviated << TimeStyle::Omitted << "2024年3月10日";
        QTest::newRow("long date") << DateStyle::Long << TimeStyle::Omitted << "2024年3月10日";
        QTest::newRow("complete date") << DateStyle::Complete << TimeStyle::Omitted << "2024年3月10日星期日";
        QTest::newRow("shortened time") << DateStyle::Omitted << TimeStyle::Shortened << "16:30";
        QTest::newRow("standard time") << DateStyle::Omitted << TimeStyle::Standard << "16:30:00";
        // The complete time puts the zone before the clock time.
        QTest::newRow("complete time") << DateStyle::Omitted << TimeStyle::Complete << "GMT+8 16:30:00";
        QTest::newRow("abbreviated with shortened")
            << DateStyle::Abbreviated << TimeStyle::Shortened << "2024年3月10日 16:30";
        QTest::newRow("numeric with standard") << DateStyle::Numeric << TimeStyle::Standard << "2024/3/10 16:30:00";
        // Omitting both styles does not give empty text: it falls back to the numeric date with
        // hours and minutes.
        QTest::newRow("both omitted: locale default") << DateStyle::Omitted << TimeStyle::Omitted << "2024/3/10 16:30";
    }

    void styles()
    {
        QFETCH(DateStyle, dateStyle);
        QFETCH(TimeStyle, timeStyle);
        QFETCH(QString, text);
        QCOMPARE(chineseFormatted(sundayMorningUtc, dateStyle, timeStyle, zone("Asia/Shanghai")), text);
    }

    void sameInstantFallsOnDifferentDaysInDifferentZones()
    {
        const Date evening = Date::fromUnixSeconds(1710100800); // 2024-03-10 20:00 UTC
        QCOMPARE(chineseFormatted(evening, DateStyle::Abbreviated, TimeStyle::Shortened, zone("Asia/Shanghai")),
                 QStringLiteral("2024年3月11日 04:00"));
        // Daylight saving began in Los Angeles that same morning, so the offset is already -7:
        // 20:00 UTC is 13:00, not 12:00.
        QCOMPARE(chineseFormatted(evening, DateStyle::Abbreviated, TimeStyle::Shortened, zone("America/Los_Angeles")),
                 QStringLiteral("2024年3月10日 13:00"));
    }

    void fixedOffsetZonesKeepTheirOffset()
    {
        // This zone is built from seconds and has no region name: 9 * 3600 is +9 hours, so 08:30
        // UTC becomes 17:30.
        QCOMPARE(chineseFormatted(sundayMorningUtc, DateStyle::Omitted, TimeStyle::Complete, QTimeZone(9 * 3600)),
                 QStringLiteral("GMT+9 17:30:00"));
    }

    void secondsAreNotRoundedUp()
    {
        // 59.999 seconds after 16:30:00 still shows second 59; rounding would show 16:31:00.
        QCOMPARE(chineseFormatted(sundayMorningUtc.addingSeconds(59.999), DateStyle::Omitted, TimeStyle::Standard,
                                  zone("Asia/Shanghai")),
                 QStringLiteral("16:30:59"));
    }

    void chineseLocaleIsMadeOnce()
    {
        QCOMPARE(chineseLocale().name(), QStringLiteral("zh_CN"));
        QCOMPARE(chineseLocale().script(), QLocale::SimplifiedHanScript);
        // Comparing addresses proves that both calls return a reference to the same object rather
        // than equal copies.
        QCOMPARE(&chineseLocale(), &chineseLocale());
    }
};

KIVORA_REGISTER_TEST(ChineseDateFormatTest)
#include "ChineseDateFormatTest.moc"
