/*
 * Checks the JSON form of DeviceStatus: the exact key names, a lossless round trip, and which keys
 * may be missing. The tests start from one fully filled status, then clear its optional fields or
 * remove keys from its JSON and decode the result.
 */
#include "KivoraCore/Foundation/Json.h"
#include "KivoraCore/Profiles/DeviceStatus.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QTest>

using namespace kivora;

namespace {

// Each optional field is set, so a field lost on the way shows up as a difference. The fractions
// .5 and .25 are exact in binary, which lets the dates be compared without a tolerance.
DeviceStatus fullStatus()
{
    return {Date(731752200.5),
            QStringLiteral("观看中 · 剩余 12 分钟"),
            true,
            true,
            false,
            FreeVideoUsage{DateInterval{Date(731692800), 86400}, 125000, 60},
            QStringLiteral("14.4"),
            {DeviceEvent{QUuid::fromString(QLatin1String("1F2E3D4C-5B6A-4798-8A9B-0C1D2E3F4A5B")), Date(731700000.25),
                         QStringLiteral("系统时间被修改。")}}};
}

} // namespace

class DeviceStatusTest : public QObject {
    Q_OBJECT

private slots:
    void fullStatusRoundTripsUnderItsKeys()
    {
        const QJsonObject json = fullStatus().toJson().toObject();
        // QJsonObject returns its keys sorted, so this list is alphabetical; a renamed or
        // additional key fails here.
        QCOMPARE(json.keys(), (QStringList{"activity", "administrator", "freeVideoUsage", "libraryAvailable",
                                           "loginItem", "macOS", "observedAt", "securityEvents"}));
        QCOMPARE(json.value("observedAt").toDouble(), 731752200.5);
        QCOMPARE(json.value("securityEvents").toArray().first().toObject().keys(),
                 (QStringList{"date", "id", "message"}));
        QCOMPARE(DeviceStatus::fromJson(json), fullStatus());
    }

    void absentOptionalsAreLeftOut()
    {
        DeviceStatus status = fullStatus();
        status.administrator.reset();
        status.libraryAvailable.reset();
        status.freeVideoUsage.reset();
        const QJsonObject json = status.toJson().toObject();
        // An unset optional must have no key at all, not a null value.
        QVERIFY(!json.contains("administrator") && !json.contains("libraryAvailable")
                && !json.contains("freeVideoUsage"));
        QCOMPARE(DeviceStatus::fromJson(json), status);
    }

    void requiredKeys_data()
    {
        QTest::addColumn<QString>("key");
        for (const char *key : {"observedAt", "activity", "loginItem", "macOS", "securityEvents"})
            QTest::newRow(key) << QString(key);
    }

    // Removes one key at a time from an otherwise complete object, so the missing key alone must
    // cause the DecodingError.
    void requiredKeys()
    {
        QFETCH(QString, key);
        QJsonObject json = fullStatus().toJson().toObject();
        json.remove(key);
        QVERIFY_THROWS_EXCEPTION(DecodingError, DeviceStatus::fromJson(json));
    }
};

KIVORA_REGISTER_TEST(DeviceStatusTest)
#include "DeviceStatusTest.moc"
