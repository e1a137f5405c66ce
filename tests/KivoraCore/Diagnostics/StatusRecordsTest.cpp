/*
 * Checks how two small status records are built and read back from JSON: a device event must equal
 * itself after the round trip, and a gift notice must be filled from an order, written under three
 * keys and refused when one is absent.
 */
#include "KivoraCore/Foundation/Json.h"
#include "KivoraCore/Profiles/DeviceEvent.h"
#include "KivoraCore/Profiles/GiftRedemptionNotice.h"
#include "KivoraCore/Wallet/GiftOrder.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

class StatusRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void eventsMadeAlikeAreStillDistinct()
    {
        const DeviceEvent first = DeviceEvent::create(QStringLiteral("甲"), Date(100));
        // The text and the date match those of the first event, so the inequality has to come from
        // something create generates.
        const DeviceEvent second = DeviceEvent::create(QStringLiteral("甲"), Date(100));
        QVERIFY(!first.id.isNull());
        QVERIFY(first != second);
        QCOMPARE(DeviceEvent::fromJson(first.toJson()), first);
    }

    void aNoticeCarriesTheOrderAndItsGift()
    {
        GiftOrder order;
        order.id = QUuid::fromString(QLatin1String("0B1C2D3E-4F50-4162-8374-95A6B7C8D9EA"));
        // The gift has an id of its own, so the comparison below also shows that the notice takes
        // the order's id.
        order.gift.id = QUuid::createUuid();
        order.gift.name = QStringLiteral("拼图");
        order.gift.price = 12;
        const GiftRedemptionNotice notice = GiftRedemptionNotice::fromOrder(order);
        QCOMPARE(notice, (GiftRedemptionNotice{order.id, QStringLiteral("拼图"), 12}));
        const QJsonObject json = notice.toJson().toObject();
        QCOMPARE(json, (QJsonObject{{"id", "0B1C2D3E-4F50-4162-8374-95A6B7C8D9EA"}, {"name", "拼图"}, {"price", 12}}));
        QCOMPARE(GiftRedemptionNotice::fromJson(json), notice);
    }

    void everyNoticeKeyIsRequired_data()
    {
        QTest::addColumn<QString>("key");
        for (const char *key : {"id", "name", "price"})
            QTest::newRow(key) << QString(key);
    }

    void everyNoticeKeyIsRequired()
    {
        QFETCH(QString, key);
        QJsonObject json{{"id", "0B1C2D3E-4F50-4162-8374-95A6B7C8D9EA"}, {"name", "拼图"}, {"price", 12}};
        // The object is otherwise complete, so the error is due to this key.
        json.remove(key);
        QVERIFY_THROWS_EXCEPTION(DecodingError, GiftRedemptionNotice::fromJson(json));
    }
};

KIVORA_REGISTER_TEST(StatusRecordsTest)
#include "StatusRecordsTest.moc"
