/*
 * Round-trips the stored preferences, chat turns and weekly reports through JSON and removes keys
 * to see which ones are required. It also checks how the default connection and its route are
 * looked up by id, and how an instant becomes a calendar day in the local time zone. The day tests
 * change the process's TZ variable, so they hold a scope object that puts the old value back.
 */
#include "KivoraAI/Records/AIPreferences.h"
#include "KivoraAI/Records/ChatTurn.h"
#include "KivoraAI/Records/DayKey.h"
#include "KivoraAI/Records/WeeklyReport.h"
#include "KivoraCore/Foundation/Json.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <ctime>

using namespace kivora;

namespace {

/// Sets TZ for the lifetime of a scope.
class ScopedRecordsTimeZone {
public:
    // The old value is read in the initialisers, before the body overwrites it.
    explicit ScopedRecordsTimeZone(const char *zone) : m_previous(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps its own copy of the zone, and tzset makes it read TZ again.
        tzset();
    }
    ~ScopedRecordsTimeZone()
    {
        // A variable that was not set is removed again, since an empty TZ is not the same as none.
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_previous;
    bool m_had;
};

// Every call yields a fresh id. The model stays unset, which does no harm because these tests do
// not validate.
AIConnection recordsConnection(const QString &name)
{
    AIConnection connection = AIConnection::fromPreset(ProviderPreset::openAI);
    connection.name = name;
    return connection;
}

} // namespace

class AIRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void preferencesJson()
    {
        AIPreferences preferences;
        QCOMPARE(preferences.dailyLimit, 200);
        QVERIFY(!preferences.enabled);
        // The route id is generated for each new object and is not a fixed default.
        QVERIFY(AIPreferences().routeID != preferences.routeID);
        preferences.profiles = {recordsConnection("a"), recordsConnection("b")};
        preferences.defaultID = preferences.profiles[1].id;
        const QJsonObject object = preferences.toJson().toObject();
        QCOMPARE(AIPreferences::fromJson(object), preferences);

        QJsonObject withoutDefault = object;
        // Having no default connection is a valid state, unlike the keys in the loop below.
        withoutDefault.remove("defaultID");
        QVERIFY(!AIPreferences::fromJson(withoutDefault).defaultID);
        for (const char *key : {"dailyLimit", "routeID", "enabled", "profiles"}) {
            QJsonObject missing = object;
            missing.remove(QLatin1String(key));
            QVERIFY_THROWS_EXCEPTION(DecodingError, AIPreferences::fromJson(missing));
        }
        // One connection that does not decode fails the whole record.
        QJsonArray profiles = object.value("profiles").toArray();
        QJsonObject broken = profiles[0].toObject();
        broken.remove("outputRate");
        // Qt's JSON values are copies, so the changed object has to be put back into the array,
        // and the array into the record.
        profiles[0] = broken;
        QJsonObject withBrokenConnection = object;
        withBrokenConnection.insert("profiles", profiles);
        QVERIFY_THROWS_EXCEPTION(DecodingError, AIPreferences::fromJson(withBrokenConnection));
    }

    void defaultConnectionAndRoute()
    {
        AIPreferences preferences;
        const AIConnection first = recordsConnection("first");
        // The copy keeps the id, giving two entries with the same one; the lookup must return the
        // earlier.
        AIConnection twin = first;
        twin.name = QStringLiteral("twin");
        preferences.profiles = {first, twin};
        QVERIFY(!preferences.currentRoute());
        // An id that matches no entry gives neither connection nor route. There is no fallback to
        // the first entry.
        preferences.defaultID = QUuid::createUuid();
        QVERIFY(!preferences.defaultConnection());
        QVERIFY(!preferences.currentRoute());
        preferences.defaultID = first.id;
        QCOMPARE(preferences.defaultConnection()->name, QStringLiteral("first"));
        // The route joins the connection's own key and the preferences' route id, so it changes
        // when either does.
        QCOMPARE(*preferences.currentRoute(), first.routeKey() + u'|' + uuidText(preferences.routeID));
    }

    void turnJson()
    {
        const ChatTurn plain{QUuid::createUuid(), "user", "你好", {}};
        const QJsonObject object = plain.toJson().toObject();
        // An empty picture list is still written as an array, because reading requires the key.
        QCOMPARE(object.value("images").toArray().size(), 0);
        QCOMPARE(object.value("id").toString(), uuidText(plain.id));
        QCOMPARE(ChatTurn::fromJson(object), plain);
        QJsonObject withoutImages = object;
        withoutImages.remove("images");
        QVERIFY_THROWS_EXCEPTION(DecodingError, ChatTurn::fromJson(withoutImages));
        const ChatTurn picture{QUuid::createUuid(), "user", "", {QByteArray("\xff\xd8\xff", 3)}};
        // Pictures are stored as Base64. The bytes ff d8 ff split into the six-bit values 63, 61,
        // 35 and 63, which are "/9j/".
        QCOMPARE(picture.toJson().toObject().value("images").toArray().first().toString(), QStringLiteral("/9j/"));
        QCOMPARE(ChatTurn::fromJson(picture.toJson()), picture);
    }

    void reportJson()
    {
        const WeeklyReport report = WeeklyReport::fromJson(QJsonObject{{"text", "周报"}, {"date", 0}});
        // Stored dates count from the start of 2001 in UTC, not from 1970, so a zero lands here.
        QCOMPARE(report.date.toDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(WeeklyReport::fromJson(report.toJson()), report);
        QVERIFY_THROWS_EXCEPTION(DecodingError, WeeklyReport::fromJson(QJsonObject{{"text", "x"}}));
    }

    void dayKeys_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<QString>("day");
        QTest::newRow("zero padded") << QByteArray("UTC") << QDateTime(QDate(2026, 3, 7), QTime(12, 0), Qt::UTC)
                                     << "2026-03-07";
        QTest::newRow("local day after midnight")
            << QByteArray("Asia/Shanghai") << QDateTime(QDate(2026, 3, 6), QTime(16, 30), Qt::UTC) << "2026-03-07";
        // New York is five hours behind on this date, so 03:00 UTC is still 22:00 on the day
        // before.
        QTest::newRow("local day before midnight")
            << QByteArray("America/New_York") << QDateTime(QDate(2026, 3, 7), QTime(3, 0), Qt::UTC) << "2026-03-06";
    }

    void dayKeys()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, utc);
        QFETCH(QString, day);
        // Must live until dayKey has run. A failing QCOMPARE returns early, and the destructor
        // still restores the zone.
        const ScopedRecordsTimeZone scoped(zone.constData());
        QCOMPARE(dayKey(Date::fromDateTime(utc)), day);
    }
};

KIVORA_REGISTER_TEST(AIRecordsTest)
#include "AIRecordsTest.moc"
