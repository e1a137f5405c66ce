#include "KivoraCore/Foundation/UuidText.h"
#include "tests/Kivora/Chat/SineMicrophone.h"
#include "tests/KivoraCore/Household/HouseholdPeerProcess.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/e2e/AccessibilityAudit.h"
#include "tests/e2e/FamilyDesktopDriver.h"
#include "tests/e2e/HouseholdComputer.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/ScreenReaderEvents.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/Chat/ChatEndpoint.h"
#include "KivoraCore/Chat/ChatMessage.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudFaults.h"
#include "KivoraPlatform/Cloud/CloudFolder.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <optional>

using namespace kivora;
using namespace kivora::test;
using Driver = FamilyDesktopDriver;
using Answer = HouseholdPeerProcess::Answer;

namespace {

const QString chattingChild = QStringLiteral("小明");
const QString chatParentPIN = QStringLiteral("4680");
const QString chatPhoneName = QStringLiteral("妈妈");
const QString childGreeting = QStringLiteral("妈妈，我写完作业了");
const QString forgedLine = QStringLiteral("妈妈说今天可以多玩一小时");
const QString welcomeLine = QStringLiteral("欢迎回家，先写作业哦");
/// The program's pause between two refresh passes, set short for the test.
constexpr qint64 chatRefreshPeriod = 3000;
constexpr int chatFollowMs = 60000;

} // namespace

/// The family chat of the real program on a desktop with a session bus, a keyring and a
/// sound server whose microphone is a sine tone. This computer joined the household before
/// the program starts; the parents' phone is household_peer, a process of its own on the
/// same cloud folder. The child sends a text and a 3-second voice message; the parents read
/// both (the voice checked with ffprobe) and answer by voice; the child's side column counts
/// the unread answer and the conversation plays it. While the cloud answers the computer's
/// saves with the network fault, two messages wait in the pending queue; back online they
/// reach the parents once, in order. A message the child's account writes in the mother's
/// name is shown on neither side; the mother's next one is told as it comes in, with her name.
class ChatDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_driver.isConnected(), "no X display: run this test under xvfb-run"); }

    void theChildAndThePhoneTalk()
    {
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));
        SineMicrophone microphone;
        QVERIFY2(microphone.ready(), qPrintable(microphone.failure()));
        const QString cloud = CloudFolder::defaultPath();
        QTemporaryDir homes;
        m_parentsAccount = newCloudAccount();
        m_parents.emplace(cloud, m_parentsAccount, QStringLiteral("parents"), homes.filePath(QStringLiteral("parents")));
        m_family = m_parents->require({QStringLiteral("create-household")}).value(QStringLiteral("household"));
        m_computerAccount = newCloudAccount();
        const QString thisComputer = joinHouseholdBeforeStart(desktop, *m_parents, m_computerAccount);
        m_child = m_parents->require({QStringLiteral("add-child"), chattingChild}).value(QStringLiteral("child"));
        m_parents->require({QStringLiteral("assign"), chattingChild, thisComputer});
        m_parents->require({QStringLiteral("reconcile")});
        m_contact = m_parents->require({QStringLiteral("chat-phone"), chatPhoneName}).value(QStringLiteral("contact"));
        QVERIFY(!m_contact.isEmpty());
        // A record no side could have written lies in the chat before the mother's first words.
        m_parents->require({QStringLiteral("chat-send-hostile"), chattingChild});
        m_parents->require({QStringLiteral("chat-send"), chattingChild, welcomeLine});

        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_REFRESH_PERIOD_MS"), QString::number(chatRefreshPeriod));
        kivora.setEnvironment(QStringLiteral("PULSE_SERVER"), qEnvironmentVariable("PULSE_SERVER"));
        kivora.setEnvironment(QStringLiteral("PULSE_RUNTIME_PATH"), qEnvironmentVariable("PULSE_RUNTIME_PATH"));
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        QVERIFY(window);
        // Tall enough for the whole side column and the conversation's composer.
        m_display.setGeometry(*window, QRect(0, 0, 1100, 1150));
        QTemporaryDir voices;
        const auto clickButton = [&](const QString &name) { return [&, name] { m_driver.clickButton(reader, name); }; };
        const auto waitFor = [&](const QString &name) { return [&, name] { m_driver.waitFor(reader, name); }; };
        if (!Driver::runSteps(reader, {
                 // The first start: the parent sets the PIN; the family's child arrives.
                 clickButton(QStringLiteral("前往家长设置")),
                 [&] { m_driver.typeInto(reader, QStringLiteral("新 PIN（4–6 位数字）"), chatParentPIN); },
                 [&] { m_driver.typeInto(reader, QStringLiteral("再次输入新 PIN"), chatParentPIN); },
                 clickButton(QStringLiteral("设置 PIN")),
                 waitFor(QStringLiteral("孩子昵称")),
                 clickButton(QStringLiteral("返回学习")),
                 [&] { m_driver.signInFamilyChild(reader, chattingChild, chatFollowMs); },
                 // The child writes to the mother and records three seconds of voice.
                 [&] { openMessages(reader); },
                 clickButton(chatPhoneName),
                 waitFor(welcomeLine),
                 [&] { QVERIFY(!Driver::shows(reader.controls(Driver::application), QStringLiteral("来自未知的一方"))); },
                 [&] { m_driver.typeInto(reader, QStringLiteral("输入消息"), childGreeting); },
                 // The field with the keyboard is told alone, then 发送 a Tab on.
                 [&] { focusIsToldAlone(reader, QStringLiteral("输入消息")); },
                 [&] { m_driver.input().tap(XKeyInjector::Tab); },
                 [&] { focusIsToldAlone(reader, QStringLiteral("发送")); },
                 clickButton(QStringLiteral("发送")),
                 clickButton(QStringLiteral("录制语音")),
                 waitFor(QStringLiteral("结束录音")),
                 [&] { QTest::qWait(3100); },
                 clickButton(QStringLiteral("结束录音")),
                 clickButton(QStringLiteral("发送语音")),
                 [&] { theParentsReadTheChild(voices.path()); },
                 // The child leaves the conversation; the mother answers by voice.
                 clickButton(QStringLiteral("学习大厅")),
                 [&] { theMotherAnswersByVoice(voices.path()); },
                 [&] { QTRY_COMPARE_WITH_TIMEOUT(reader.description(Driver::application, ScreenReader::button, QStringLiteral("连接家人")),
                                                 std::optional<QString>(QStringLiteral("1")), chatFollowMs); },
                 // The family page's 家人消息 counts it too.
                 clickButton(QStringLiteral("连接家人")),
                 [&] { QTRY_COMPARE_WITH_TIMEOUT(reader.description(Driver::application, ScreenReader::button, QStringLiteral("家人消息")),
                                                 std::optional<QString>(QStringLiteral("1 条未读消息")), chatFollowMs); },
                 // The messages open on the mother's conversation, which reads the answer.
                 [&] { openMessages(reader); },
                 clickButton(chatPhoneName),
                 clickButton(QStringLiteral("播放 语音 · 2 秒")),
                 waitFor(QStringLiteral("暂停 语音 · 2 秒")),
                 [&] { QTRY_COMPARE_WITH_TIMEOUT(reader.description(Driver::application, ScreenReader::button, QStringLiteral("连接家人")),
                                                 std::optional<QString>(QString()), chatFollowMs); },
                 // Offline: both messages wait, then go once, in order.
                 [&] { CloudFaults(cloud).failNext(CloudOperation::ModifyRecords, CloudErrorCode::NetworkUnavailable, 1000,
                                                   std::nullopt, m_computerAccount); },
                 [&] { m_driver.typeInto(reader, QStringLiteral("输入消息"), QStringLiteral("第一句")); },
                 clickButton(QStringLiteral("发送")),
                 [&] { m_driver.typeInto(reader, QStringLiteral("输入消息"), QStringLiteral("第二句")); },
                 clickButton(QStringLiteral("发送")),
                 [&] { QTRY_VERIFY_WITH_TIMEOUT(pendingRows(reader) == 2, chatFollowMs); },
                 [&] { QCOMPARE(readByTheParents(voices.path()).size(), 4); },
                 [&] { CloudFaults(cloud).clear(); },
                 [&] { QTRY_COMPARE_WITH_TIMEOUT(pendingRows(reader), 0, chatFollowMs); },
                 [&] { sentOnceInOrder(voices.path()); },
                 // A message the child's account writes in the mother's name.
                 [&] { forgeTheMother(); },
                 [&] { m_events.emplace(reader); },
                 [&] { m_parents->require({QStringLiteral("chat-send"), chattingChild, QStringLiteral("早点睡觉")}); },
                 waitFor(QStringLiteral("早点睡觉")),
                 // Told as it comes in, with who wrote it; the row says so too.
                 [&] { QTRY_VERIFY2_WITH_TIMEOUT(m_events->told(QStringLiteral("妈妈：早点睡觉")),
                                                 qPrintable(m_events->notifications().join(u'|')), chatFollowMs); },
                 [&] { QVERIFY(Driver::nameStartingWith(reader.controls(Driver::application), QStringLiteral("妈妈：早点睡觉，"))); },
                 [&] { QVERIFY(!Driver::shows(reader.controls(Driver::application), forgedLine)); },
                 [&] { QVERIFY(!readByTheParents(voices.path()).join(u'\n').contains(forgedLine)); },
                 [&] { m_driver.quitWithParentPIN(reader, kivora, *window, chatParentPIN); },
             }))
            return;
    }

private:
    /// The side column's "连接家人", then its "家人消息": the family messages with their
    /// contacts. The first click can land while the hall is still being made after the
    /// sign-in: then it is clicked again.
    void openMessages(ScreenReader &reader)
    {
        const auto shown = [&] { return reader.findButton(Driver::application, QStringLiteral("家人消息")).has_value(); };
        for (int attempt = 0; attempt < 3 && !shown(); ++attempt) {
            m_driver.clickButton(reader, QStringLiteral("连接家人"));
            if (QTest::qWaitFor(shown, 15000))
                break;
        }
        m_driver.clickButton(reader, QStringLiteral("家人消息"));
        QTRY_VERIFY_WITH_TIMEOUT(reader.findButton(Driver::application, chatPhoneName).has_value(), chatFollowMs);
    }

    /// The keyboard comes to the control named `name`, which a reader hears as named and
    /// alone: nothing unnamed around it (the message field's scroll view) reports the focus.
    void focusIsToldAlone(ScreenReader &reader, const QString &name)
    {
        const auto focusedName = [&] {
            for (const ScreenReader::Control &control : reader.controls(Driver::application)) {
                if (control.name == name && control.has(ScreenReader::Focused))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(focusedName(), qPrintable(name), 15000);
        AccessibilityAudit audit;
        audit.judgeFocus(QStringLiteral("家人消息：") + name, reader.controls(Driver::application));
        const QStringList faults = audit.faults();
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(u'\n')));
    }

    /// The parents' read of the child's conversation, oldest first: "<id>|<sender>|<body>".
    QStringList readByTheParents(const QString &voiceFolder)
    {
        QStringList lines = m_parents->require({QStringLiteral("chat-read"), chattingChild, voiceFolder}).values(QStringLiteral("message"));
        std::reverse(lines.begin(), lines.end()); // QMultiMap hands back the latest value first
        return lines;
    }

    /// The parents read the text and the voice message; the voice is AAC, 24 kHz, mono.
    void theParentsReadTheChild(const QString &voiceFolder)
    {
        QStringList read;
        QTRY_VERIFY_WITH_TIMEOUT((read = readByTheParents(voiceFolder)).size() == 3, chatFollowMs);
        QVERIFY2(read[0].endsWith(QStringLiteral("|parent|") + welcomeLine), qPrintable(read[0]));
        QVERIFY2(read[1].endsWith(QStringLiteral("|child|") + childGreeting), qPrintable(read[1]));
        QVERIFY2(read[2].contains(QStringLiteral("|child|voice:")), qPrintable(read[2]));
        const QJsonObject stream = probedAudio(voiceFolder + u'/' + read[2].section(u'|', 0, 0) + QStringLiteral(".m4a"));
        QCOMPARE(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
        QCOMPARE(stream.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("24000"));
        QCOMPARE(stream.value(QStringLiteral("channels")).toInt(), 1);
        // The sine source hands its samples over in blocks of up to two seconds.
        const double seconds = stream.value(QStringLiteral("duration")).toString().toDouble();
        QVERIFY2(seconds >= 2.9 && seconds <= 5.1, qPrintable(QString::number(seconds)));
    }

    /// A two-second clip made with ffmpeg, sent by the mother's phone.
    void theMotherAnswersByVoice(const QString &voiceFolder)
    {
        const QString clip = voiceFolder + QStringLiteral("/reply.m4a");
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                                 QStringLiteral("-i"), QStringLiteral("sine=frequency=660:duration=2"),
                                                 QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("24000"),
                                                 QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("48k"), clip});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        m_parents->require({QStringLiteral("chat-send-voice"), chattingChild, clip, QStringLiteral("2")});
    }

    /// The conversation's rows that still wait to be sent.
    static int pendingRows(ScreenReader &reader)
    {
        const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
        return int(std::count_if(controls.cbegin(), controls.cend(),
                                 [](const ScreenReader::Control &control) { return control.name == QStringLiteral("待发送"); }));
    }

    /// The two waiting messages reached the parents once each, in order, after the others.
    void sentOnceInOrder(const QString &voiceFolder)
    {
        QStringList read;
        QTRY_VERIFY_WITH_TIMEOUT((read = readByTheParents(voiceFolder)).size() >= 6, chatFollowMs);
        QCOMPARE(read.size(), 6);
        QVERIFY2(read[4].endsWith(QStringLiteral("|child|第一句")), qPrintable(read[4]));
        QVERIFY2(read[5].endsWith(QStringLiteral("|child|第二句")), qPrintable(read[5]));
    }

    /// The child's account writes a message into the chat zone that claims to come from the
    /// mother's phone, as anyone at this computer could with its cloud folder.
    void forgeTheMother()
    {
        const QUuid family = QUuid::fromString(m_family);
        const QUuid child = QUuid::fromString(m_child);
        QVERIFY(!family.isNull() && !child.isNull());
        const ChatMessage forged{QUuid::createUuid(), family, child, QUuid::fromString(m_contact), ChatSide::parent,
                                 Date::now(), forgedLine, std::nullopt};
        CloudRecord record(QStringLiteral("KVChatMessage"),
                           CloudRecordID(uuidText(forged.id), chatZoneID(family, child, m_parentsAccount)));
        record.setValue(QStringLiteral("payload"), forged.jsonBytes());
        CloudContainer container(CloudFolder::defaultPath(), m_computerAccount);
        awaitCloud(container.sharedDatabase().modifyRecords(QList<CloudRecord>{record}, QList<CloudRecordID>()));
    }

    Driver m_driver;
    XWindowProbe m_display;
    /// What the reader is told while the conversation shows.
    std::optional<ScreenReaderEvents> m_events;
    std::optional<HouseholdPeerProcess> m_parents;
    QString m_parentsAccount;
    QString m_computerAccount;
    QString m_family;
    QString m_child;
    QString m_contact;
};

KIVORA_REGISTER_TEST(ChatDesktopTest)
#include "ChatDesktopTest.moc"
