// Publishing a computer's device audit events into its activity zone, on a real cloud
// folder shared between the parents' account and the computer's account.
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "KivoraPlatform/Cloud/CloudShare.h"
#include "tests/KivoraCore/FamilyCloud/FamilyActivitySamples.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

// Each test pairs one computer with a family and uploads from the computer's side. What counts is
// which records are in the zone afterwards and which of three outcomes the caller sees: a cloud
// error, a changed binding or a missing confirmation.
class ActivityUploadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HouseholdCloud> m_cloud;
    std::unique_ptr<ActivityFamily> m_family;
    // Points into m_family and is renewed by init for each test.
    PairedComputer *m_mac = nullptr;

    void upload(const QList<FamilyActivityEvent> &events)
    {
        // For uploads that should succeed, or whose exception the caller catches itself; tests
        // that expect a cloud error hand the upload to cloudFailure instead.
        awaitCloud(m_mac->side->uploadActivityEvents(events, m_mac->binding));
    }

    QStringList published() { return m_family->publishedIDs(*m_mac); }

    CloudRecord storedRecord(const QString &id)
    {
        // The record's name is the fixed prefix plus the event's id. Sending an event again
        // therefore meets the same record, on which the resend tests below rest.
        const CloudRecordID recordID(QStringLiteral("device-audit-") + id, m_mac->binding.zone);
        return awaitCloud(m_mac->side->database(m_mac->binding.zone).fetchRecord(recordID));
    }

private slots:
    void init()
    {
        m_cloud = std::make_unique<HouseholdCloud>();
        m_family = std::make_unique<ActivityFamily>(*m_cloud);
        m_mac = &m_family->addComputer();
    }

    void cleanup()
    {
        // The family holds a reference to the cloud and has to go first.
        m_family.reset();
        m_cloud.reset();
    }

    void onlyDeviceAuditEventsArePublished_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("published");
        QTest::newRow("child signs in") << "孩子登录" << "" << "childSession" << true;
        QTest::newRow("any security line") << "家长验证失败" << "" << "security" << true;
        QTest::newRow("program start") << "应用启动" << "" << "lifecycle" << true;
        // In this module the action decides: start and normal quit are published, the crash in the
        // next row is not.
        QTest::newRow("normal quit") << "应用正常退出" << "" << "lifecycle" << true;
        QTest::newRow("other lifecycle") << "应用崩溃" << "" << "lifecycle" << false;
        // Management is also chosen by action: renaming a child and launch at login are published,
        // while changing the school grade stays on the computer.
        QTest::newRow("renaming a child") << "修改孩子昵称" << "小明 → 小明明" << "management" << true;
        QTest::newRow("launch at login on") << "启用登录时启动" << "" << "management" << true;
        QTest::newRow("other management") << "修改学习年级" << "" << "management" << false;
        QTest::newRow("typing") << "使用模块" << "正在练习打字" << "typing" << false;
        QTest::newRow("video") << "观看视频" << "" << "videoWatching" << false;
        QTest::newRow("reward") << "兑换心愿" << "" << "rewards" << false;
        QTest::newRow("no module, classified as lifecycle") << "应用启动" << "" << "" << true;
    }

    void onlyDeviceAuditEventsArePublished()
    {
        QFETCH(QString, action);
        QFETCH(QString, detail);
        QFETCH(QString, module);
        QFETCH(bool, published);
        // The half second is there for the round trip below, which must keep fractions of a
        // second.
        FamilyActivityEvent event = ActivityFamily::event(*m_mac, QStringLiteral("E1"), 700000000.5, action);
        event.detail = detail;
        // An empty column means that the event logged no module. The upload then has to derive one
        // from the action, which for "应用启动" is lifecycle.
        event.loggedModule = module.isEmpty() ? std::nullopt : ActivityModule::fromRawValue(module);
        upload({event});
        // Both ways the upload itself succeeds: an event that is not for publishing is left out
        // and is no error.
        QCOMPARE(m_family->publishedIDs(*m_mac), published ? QStringList{"device-audit-E1"} : QStringList{});
        if (published)
            QCOMPARE(FamilyActivityEvent::fromJson(Json::parse(*storedRecord("E1").valueAs<QByteArray>("auditPayload"))), event);
    }

    void aBatchWithoutAuditEventsMakesNoRequest()
    {
        // Every request would fail: none is made.
        CloudFaults(m_cloud->folder()).failNext(CloudOperation::FetchRecords, CloudErrorCode::NetworkFailure, 5);
        CloudFaults(m_cloud->folder()).failNext(CloudOperation::ModifyRecords, CloudErrorCode::NetworkFailure, 5);
        upload({});
        // The one event here is filtered out, which must end like the empty list above and not as
        // a request with nothing in it.
        upload({ActivityFamily::event(*m_mac, "T1", 1, "使用模块", ActivityModule::typing)});
    }

    void aPayloadWithoutOptionalsHasSevenKeys()
    {
        FamilyActivityEvent event = ActivityFamily::event(*m_mac, "E7", 700000000.25, "孩子登录");
        // Goes through the serialized bytes, since those are what is stored. Seven required keys
        // and the module make eight.
        const QJsonObject bare = Json::parse(Json::serialize(event.toJson())).toObject();
        QCOMPARE(bare.size(), 8); // the logged module is set
        event.loggedModule.reset();
        event.action = QStringLiteral("应用启动");
        // Unset optionals are left out and not written as null. QJsonObject returns its keys
        // sorted, so the list is alphabetical.
        QCOMPARE(Json::parse(Json::serialize(event.toJson())).toObject().keys(),
                 (QStringList{"action", "actor", "date", "detail", "device", "family", "id"}));
        QJsonObject withNull = event.toJson().toObject();
        // Reading is more lenient than writing: an explicit null counts as an absent value.
        withNull.insert("childName", QJsonValue::Null);
        QCOMPARE(FamilyActivityEvent::fromJson(withNull).childName, std::nullopt);
    }

    void sendingABatchAgainCountsTheStoredRecordsAsDelivered()
    {
        QList<FamilyActivityEvent> batch;
        // Thirds of a second have no exact binary form. If the date changed on its way through
        // JSON, the stored copy would differ from the event and the second upload would be refused
        // as a conflict.
        for (int i = 0; i < 5; ++i)
            batch << ActivityFamily::event(*m_mac, QStringLiteral("R%1").arg(i), 700000000.0 + i / 3.0);
        upload(batch);
        // The records exist by now, so the save is refused with the server's copy. The upload
        // compares that copy with its own event and takes a match as delivered.
        upload(batch);
        // Without the server's copy in the refusal, the stored record is fetched.
        CloudFaults(m_cloud->folder()).omitServerRecords(1, m_mac->side.account);
        upload(batch);
        QCOMPARE(published().size(), 5);
    }

    void aStoredRecordIsTheSameEventUnlessAComparedFieldDiffers_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("delivered");
        // The child's name and id are not compared, so a resend that differs in them still counts
        // as delivered.
        QTest::newRow("child name") << "childName" << true;
        QTest::newRow("child") << "child" << true;
        QTest::newRow("detail") << "detail" << false;
        // The test moves the date by one millisecond, and that already makes it another event.
        QTest::newRow("date") << "date" << false;
        // The stored event has lifecycle logged and the new one has no module. The effective
        // module is compared, not the logged value.
        QTest::newRow("module derived alike") << "module" << true;
    }

    void aStoredRecordIsTheSameEventUnlessAComparedFieldDiffers()
    {
        QFETCH(QString, change);
        QFETCH(bool, delivered);
        const FamilyActivityEvent first = ActivityFamily::event(*m_mac, "S1", 700000000.125, "应用启动", ActivityModule::lifecycle);
        upload({first});
        // The id stays "S1", so the second upload meets the record of the first whatever else is
        // changed.
        FamilyActivityEvent again = first;
        if (change == "childName")
            again.childName = QStringLiteral("小红");
        else if (change == "child")
            again.child = QUuid::createUuid();
        else if (change == "detail")
            again.detail = QStringLiteral("另一条");
        else if (change == "date")
            again.date = again.date.addingSeconds(0.001);
        else
            again.loggedModule.reset(); // "应用启动" classifies as lifecycle
        const std::optional<CloudError> failure = cloudFailure(m_mac->side->uploadActivityEvents({again}, m_mac->binding));
        // A real difference is passed on as the server's conflict; the stored event is neither
        // overwritten nor reported as delivered.
        QCOMPARE(failure.has_value(), !delivered);
        if (failure)
            QCOMPARE(failure->code(), CloudErrorCode::ServerRecordChanged);
    }

    void aBindingThatNoLongerHoldsWritesNothing_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("event of another computer") << "device";
        QTest::newRow("event of another family") << "family";
        QTest::newRow("zone no longer shared") << "unshared";
        QTest::newRow("zone marker names another family") << "marker";
    }

    void aBindingThatNoLongerHoldsWritesNothing()
    {
        QFETCH(QString, situation);
        // Just one of the two events is altered in the first two situations, yet neither may be
        // written: the batch is checked as a whole before anything is saved.
        QList<FamilyActivityEvent> batch{ActivityFamily::event(*m_mac, "B1"), ActivityFamily::event(*m_mac, "B2")};
        MacActivityBinding binding = m_mac->binding;
        if (situation == "device") {
            batch[1].device = QUuid::createUuid();
        } else if (situation == "family") {
            batch[0].family = QUuid::createUuid();
        } else if (situation == "unshared") {
            // The computer's account is the one that fails to find the zone, and the parents'
            // account owns it. That is how the end of sharing looks from the computer.
            CloudFaults(m_cloud->folder())
                .failZone(m_mac->side.account, m_family->parent().account, binding.zone.zoneName, CloudErrorCode::ZoneNotFound);
        } else {
            // The parents change the marker in their own database, where the zone goes by the
            // default owner name. The computer's binding is left as it was and so no longer agrees
            // with the cloud.
            CloudRecord marker = awaitCloud(m_family->parent().container->privateDatabase().fetchRecord(
                {QStringLiteral("household"), DeviceZones::activity(m_mac->device, QString::fromLatin1(CloudZoneID::currentUserDefaultName))}));
            marker.setValue("familyID", uuidText(QUuid::createUuid()));
            awaitCloud(m_family->parent().container->privateDatabase().saveRecord(marker));
        }
        // Four different causes give the same sentence; the caller learns that the binding is no
        // longer valid, not why.
        QCOMPARE(inactiveBindingOf([&] { awaitCloud(m_mac->side->uploadActivityEvents(batch, binding)); }),
                 QStringLiteral("日志的设备或家庭绑定已变化。"));
        // The zone failure could also hit the read in the next line, so it is removed first.
        CloudFaults(m_cloud->folder()).clear();
        QCOMPARE(published(), QStringList{});
    }

    void partialFailuresAndLostResults()
    {
        QList<FamilyActivityEvent> batch;
        for (int i = 0; i < 4; ++i)
            batch << ActivityFamily::event(*m_mac, QStringLiteral("P%1").arg(i));
        // One record refused for quota: that error, the others stay saved (not atomic).
        CloudFaults(m_cloud->folder()).failRecord(CloudOperation::ModifyRecords, "device-audit-P2", CloudErrorCode::QuotaExceeded);
        const std::optional<CloudError> quota = cloudFailure(m_mac->side->uploadActivityEvents(batch, m_mac->binding));
        QVERIFY(quota);
        QCOMPARE(quota->code(), CloudErrorCode::QuotaExceeded);
        // P3 comes after the refused record and is saved all the same, so the rest of the request
        // is not given up at the first refusal.
        QCOMPARE(published(), (QStringList{"device-audit-P0", "device-audit-P1", "device-audit-P3"}));
        // An answer that lacks records is no confirmation.
        CloudFaults(m_cloud->folder()).dropResults(CloudOperation::ModifyRecords);
        // The request as such succeeds, so there is no cloud error to pass on. A pairing failure
        // is raised instead, and the caller must not treat the batch as delivered.
        QCOMPARE(pairingFailureOf([&] { upload(batch); }), QStringLiteral("iCloud 尚未确认这批日志。"));
        // Sending the batch again settles it: records already stored count as delivered, and the
        // total is four without doubles.
        upload(batch);
        QCOMPARE(published().size(), 4);
    }

    void aRefusedRecordFailsTheBatchAndTheOthersStaySaved_data()
    {
        QTest::addColumn<int>("refused"); // index in the batch
        QTest::addColumn<int>("codeValue");
        QTest::addColumn<double>("retryAfter"); // negative: none
        QTest::newRow("the third over quota") << 2 << int(CloudErrorCode::QuotaExceeded) << -1.0;
        QTest::newRow("the first in a busy zone, with a delay") << 0 << int(CloudErrorCode::ZoneBusy) << 20.0;
        QTest::newRow("the last without permission") << 3 << int(CloudErrorCode::PermissionFailure) << -1.0;
        QTest::newRow("the second with a server fault") << 1 << int(CloudErrorCode::InternalError) << -1.0;
    }

    void aRefusedRecordFailsTheBatchAndTheOthersStaySaved()
    {
        QFETCH(int, refused);
        QFETCH(int, codeValue);
        const auto code = CloudErrorCode(codeValue);
        QFETCH(double, retryAfter);
        QList<FamilyActivityEvent> batch;
        QStringList others;
        for (int i = 0; i < 4; ++i) {
            batch << ActivityFamily::event(*m_mac, QStringLiteral("R%1").arg(i));
            // Collects the names that must remain: with index 2 refused these are R0, R1 and R3.
            if (i != refused)
                others << QStringLiteral("device-audit-R%1").arg(i);
        }
        const std::optional<double> delay = retryAfter < 0 ? std::nullopt : std::optional(retryAfter);
        CloudFaults(m_cloud->folder())
            .failRecord(CloudOperation::ModifyRecords, QStringLiteral("device-audit-R%1").arg(refused), code, delay);
        const std::optional<CloudError> failure = cloudFailure(m_mac->side->uploadActivityEvents(batch, m_mac->binding));
        QVERIFY(failure);
        QCOMPARE(failure->code(), code);
        // The delay of the single record must reach the caller unchanged: 20 seconds for the busy
        // zone, and no value, rather than zero, for the other rows.
        QCOMPARE(failure->retryAfterSeconds(), delay);
        QCOMPARE(published(), others);
        // The same batch sent again: the saved ones count as delivered, the refused one is saved.
        upload(batch);
        QCOMPARE(published().size(), 4);
    }

    void aLostShareWritesNothing_data()
    {
        QTest::addColumn<QString>("loss");
        QTest::addColumn<int>("codeValue"); // the zone failure planted; none for "deleted"
        QTest::addColumn<bool>("bindingChanged"); // else the cloud's error passes through
        QTest::newRow("the parents deleted the share") << "deleted" << int(CloudErrorCode::InternalError) << true;
        // Not finding the zone is read as the end of the binding. The three rows after it keep
        // their own error code, so the caller can tell them apart from a lost pairing.
        QTest::newRow("the zone is reported missing") << "zone" << int(CloudErrorCode::ZoneNotFound) << true;
        QTest::newRow("the owner deleted the zone") << "zone" << int(CloudErrorCode::UserDeletedZone) << false;
        QTest::newRow("the permission was taken away") << "zone" << int(CloudErrorCode::PermissionFailure) << false;
        QTest::newRow("the account lost its sign-in") << "zone" << int(CloudErrorCode::NotAuthenticated) << false;
    }

    void aLostShareWritesNothing()
    {
        QFETCH(QString, loss);
        QFETCH(int, codeValue);
        const auto code = CloudErrorCode(codeValue);
        QFETCH(bool, bindingChanged);
        const QList<FamilyActivityEvent> batch{ActivityFamily::event(*m_mac, "L1"), ActivityFamily::event(*m_mac, "L2")};
        // The zone under the name its owners use. The share's record id is derived from it.
        const CloudZoneID ownZone = DeviceZones::activity(m_mac->device, QString::fromLatin1(CloudZoneID::currentUserDefaultName));
        if (loss == "deleted") {
            // Nothing is saved and just the share record is deleted; the zone and its marker stay,
            // so the upload has to notice the missing share itself.
            awaitCloud(m_family->parent().container->privateDatabase().modifyRecords({}, {CloudShare::recordIDFor(ownZone)}));
        } else {
            CloudFaults(m_cloud->folder())
                .failZone(m_mac->side.account, m_family->parent().account, m_mac->binding.zone.zoneName, code);
        }
        std::optional<CloudError> failure;
        // Two nested catches: cloudFailure takes a cloud error, and a changed binding passes
        // through it to the outer one. In that case failure is never assigned and stays empty, so
        // exactly one of the two results is set.
        const QString sentence = inactiveBindingOf([&] { failure = cloudFailure(m_mac->side->uploadActivityEvents(batch, m_mac->binding)); });
        QCOMPARE(sentence, bindingChanged ? QStringLiteral("日志的设备或家庭绑定已变化。") : QString());
        QCOMPARE(failure.has_value(), !bindingChanged);
        if (failure)
            QCOMPARE(failure->code(), code);
        CloudFaults(m_cloud->folder()).clear();
        QCOMPARE(published(), QStringList{});
    }

    void aWholeRequestFailurePassesThrough()
    {
        // Refuses the whole save once, with a delay of 30 seconds, in contrast to the single
        // records refused above.
        CloudFaults(m_cloud->folder()).failNext(CloudOperation::ModifyRecords, CloudErrorCode::RequestRateLimited, 1, 30.0);
        const std::optional<CloudError> limited = cloudFailure(m_mac->side->uploadActivityEvents({ActivityFamily::event(*m_mac, "W1")}, m_mac->binding));
        QVERIFY(limited);
        QCOMPARE(limited->code(), CloudErrorCode::RequestRateLimited);
        // The delay has to survive on the error, because the activity log takes its retry window
        // from it.
        QCOMPARE(limited->retryAfterSeconds(), std::optional<double>(30.0));
        QCOMPARE(published(), QStringList{});
    }
};

KIVORA_REGISTER_TEST(ActivityUploadTest)
#include "ActivityUploadTest.moc"
