// The family chat between this computer and the parents' phone, the phone being the
// household's parents in a process of their own on the same cloud folder: the child sends
// a text and a 3-second voice message from the conversation screen (recorded from a private
// PulseAudio's sine source); the parents read both (the voice checked with ffprobe) and
// answer with a voice message, which the child's unread count shows and the screen plays;
// while the cloud reports the network as unreachable the messages wait in the pending queue
// and are sent once, in order, when it is back.
#include "tests/Kivora/Pairing/PairingHome.h"

#include "Kivora/Chat/ChatConversation.h"
#include "Kivora/Chat/MacChat.h"
#include "Kivora/Chat/VoiceComposer.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "tests/Kivora/Chat/SineMicrophone.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

/// The "message" lines of the parents' read: "<id>|<sender>|<body>".
QStringList readMessages(PairingHome &home, const QString &voiceFolder)
{
    const PeerAnswer answer = home.parents({"chat-read", "小明", voiceFolder});
    QStringList lines = answer.values("message");
    std::reverse(lines.begin(), lines.end()); // QMultiMap hands back the latest value first
    return lines;
}

} // namespace

class MacPairingChatTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SineMicrophone> m_microphone;

private slots:
    void initTestCase()
    {
        m_microphone = std::make_unique<SineMicrophone>();
        QVERIFY2(m_microphone->ready(), qPrintable(m_microphone->failure()));
    }

    void cleanupTestCase() { m_microphone.reset(); }

    void theChildAndThePhoneExchangeTextAndVoice()
    {
        LinkedChild linked;
        PairingHome &home = linked.home;
        const QString contact = home.parents({"chat-phone", "妈妈"}).value("contact");
        QVERIFY(!contact.isEmpty());
        QTemporaryDir stores;
        MacChat chat({[&] { return home.session.profiles(); }, [&] { return home.pairing.installation(); },
                      [&](const ChatEndpoint &endpoint) {
                          return std::make_unique<ChatSession>(endpoint, home.pairing.service(),
                                                               ChatStore::open(endpoint, stores.path()));
                      },
                      [&](bool shared) { return home.pairing.service().ensureChatSubscription(false, shared); }});
        awaitPass(chat.refresh());
        QVERIFY2(!chat.error(), qPrintable(chat.errorText()));
        ChatSession *session = chat.session(linked.profile.id);
        QVERIFY(session);
        QVERIFY2(session->available(), qPrintable(session->errorText()));
        QCOMPARE(session->contacts().size(), 1);

        ChatConversation screen(session, QUuid::fromString(contact), "妈妈");
        screen.setPhase(ChatConversation::Phase::Active);
        screen.setText("妈妈，我写完作业了");
        screen.send(false);
        screen.startRecording();
        QVERIFY2(screen.voice()->recording(), qPrintable(screen.errorLine()));
        QTest::qWait(3100);
        screen.finishRecording();
        QVERIFY2(screen.voice()->hasDraft(), qPrintable(screen.errorLine()));
        QVERIFY(screen.voice()->elapsed() >= 2.9);
        screen.send(true);
        QVERIFY(!screen.voice()->hasDraft());
        QTRY_VERIFY_WITH_TIMEOUT(!session->syncing() && session->pending().isEmpty(), 20000);

        QTemporaryDir voices;
        const QStringList read = readMessages(home, voices.path());
        QCOMPARE(read.size(), 2);
        QVERIFY(read[0].endsWith("|child|妈妈，我写完作业了"));
        QVERIFY(read[1].contains("|child|voice:"));
        const QString voiceFile = voices.filePath(read[1].section('|', 0, 0) + ".m4a");
        const QJsonObject stream = probedAudio(voiceFile);
        QCOMPARE(stream.value("codec_name").toString(), "aac");
        QCOMPARE(stream.value("sample_rate").toString(), "24000");
        QCOMPARE(stream.value("channels").toInt(), 1);
        // The sine source hands its samples over in blocks of up to two seconds.
        const double seconds = stream.value("duration").toString().toDouble();
        QVERIFY2(seconds >= 2.9 && seconds <= 5.1, qPrintable(QString::number(seconds)));

        // The parents answer by voice; the child's next pass counts it, the screen plays it.
        screen.setPhase(ChatConversation::Phase::Inactive);
        const QString reply = home.parents({"chat-send-voice", "小明", voiceFile, "3"}).value("sent");
        awaitPass(chat.refresh());
        QCOMPARE(chat.unreadTotalFor(linked.profile.id), 1);
        QCOMPARE(screen.messages().size(), 3);
        screen.setPhase(ChatConversation::Phase::Active);
        QCOMPARE(chat.unreadTotalFor(linked.profile.id), 0);
        screen.playVoice(reply);
        QTRY_COMPARE_WITH_TIMEOUT(screen.voice()->playingID(), reply, 10000);
        QVERIFY(!screen.problem());
        screen.stopAudio();

        // Offline: the sends fail with the network fault, the messages wait, in order.
        home.faults.failNext(CloudOperation::ModifyRecords, CloudErrorCode::NetworkUnavailable, 100, std::nullopt,
                             home.computerAccount);
        for (const QString &text : {QStringLiteral("第一句"), QStringLiteral("第二句")}) {
            screen.setText(text);
            screen.send(false);
            QTRY_VERIFY_WITH_TIMEOUT(!session->syncing(), 20000);
        }
        QCOMPARE(session->pending().size(), 2);
        QVERIFY(!session->errorText().isEmpty());
        QVERIFY(screen.rows()->data(screen.rows()->index(0), ChatMessageList::PendingRole).toBool());
        home.faults.clear();
        awaitPass(chat.refresh());
        QVERIFY(session->pending().isEmpty());
        const QStringList after = readMessages(home, voices.path());
        QCOMPARE(after.size(), 5);
        QVERIFY(after[3].endsWith("|child|第一句"));
        QVERIFY(after[4].endsWith("|child|第二句"));
    }
};

KIVORA_REGISTER_TEST(MacPairingChatTest)
#include "MacPairingChatTest.moc"
