// The chat's values in their stored and exchanged JSON forms, the previews, and the phone
// directory's edits: registration, renaming, taking over and retirement.
#include "KivoraCore/Chat/ChatAccess.h"
#include "KivoraCore/Chat/ChatDirectory.h"
#include "KivoraCore/Chat/ChatMessage.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QTest>

#include <limits>

using namespace kivora;
using namespace kivora::test;

namespace {

// A text message from the child with seconds unset. The ids are new on each call, so two samples
// never compare equal, and the date has a fraction that a round trip must keep.
ChatMessage sampleChatMessage()
{
    return {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(),
            ChatSide::child,     Date(756543210.123456), QStringLiteral("你好"), std::nullopt};
}

ChatContact sampleChatContact(const QString &name, const QString &account = QStringLiteral("_mum"))
{
    return {QUuid::createUuid(), name, account, QUuid::createUuid(), QUuid::createUuid()};
}

// Tells whether the JSON decodes; the decoded value is dropped. Only DecodingError counts as a
// refusal, so any other exception escapes and fails the test.
bool chatJsonDecodes(const QByteArray &json, const std::function<void(const QJsonValue &)> &decode)
{
    try {
        decode(Json::parse(json));
    } catch (const DecodingError &) {
        return false;
    }
    return true;
}

} // namespace

// Each slot builds its own values, so the slots can run in any order. A slot ending in _data
// supplies the rows for the slot of the same name without the suffix.
class ChatRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void textAndVoiceMessagesRoundTripWithoutTheOtherKey()
    {
        ChatMessage text = sampleChatMessage();
        ChatMessage voice = sampleChatMessage();
        // Turns the sample into a voice message: text goes and seconds comes in. The unset one of
        // the two must be missing from the JSON as a key, not written as null.
        voice.text.reset();
        voice.seconds = 7.25;
        voice.sender = ChatSide::parent;
        const QJsonObject textJson = text.toJson().toObject();
        const QJsonObject voiceJson = voice.toJson().toObject();
        QVERIFY(!textJson.contains("seconds"));
        QVERIFY(!voiceJson.contains("text"));
        QCOMPARE(textJson.value("sender").toString(), QString("child"));
        // Ids are stored in upper case without braces, while QUuid::toString gives lower case,
        // hence the toUpper.
        QCOMPARE(voiceJson.value("id").toString(), voice.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(ChatMessage::fromJsonBytes(text.jsonBytes()), text);
        QCOMPARE(ChatMessage::fromJsonBytes(voice.jsonBytes()), voice);
    }

    void aLoneSurrogateDecodesToAMessageEqualToItsCopy_data()
    {
        QTest::addColumn<QString>("escape");
        QTest::newRow("lone high") << "\\ud83d";
        QTest::newRow("lone low") << "\\ude00";
        QTest::newRow("pair reversed") << "\\ude00\\ud83d";
    }

    void aLoneSurrogateDecodesToAMessageEqualToItsCopy()
    {
        QFETCH(QString, escape);
        ChatMessage sample = sampleChatMessage();
        QJsonObject json = sample.toJson().toObject();
        // A JSON escape can hold half a pair, which UTF-8 cannot carry.
        QByteArray bytes = Json::serialize(json);
        // Puts the escape between the two characters of the sample text. The match relies on the
        // serialized JSON holding them as plain UTF-8.
        bytes.replace(QByteArray("\"你好\""), QByteArray("\"你") + escape.toLatin1() + QByteArray("好\""));
        const ChatMessage decoded = ChatMessage::fromJsonBytes(bytes);
        // Whatever the first decoding makes of the half pair must survive encoding and decoding
        // unchanged, otherwise a message would differ from its own stored copy.
        QCOMPARE(ChatMessage::fromJsonBytes(decoded.jsonBytes()), decoded);
        // The neighbours of the half pair must stay; what stands between them is left open here.
        QVERIFY(decoded.text->startsWith(QStringLiteral("你")) && decoded.text->endsWith(QStringLiteral("好")));
        // A well-formed pair stays as it is.
        const QString emoji = QStringLiteral("你😀好");
        QCOMPARE(ChatMessage::wellFormedText(emoji), emoji);
    }

    // The change column is a small edit language: "-key" removes a key, "key=value" sets one, and
    // an empty string leaves the JSON alone. A message with neither text nor seconds still
    // decodes, so code that reads one can't assume that either is set.
    void messageDecodingNeedsItsKeysAndAKnownSender_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("as written") << "" << true;
        QTest::newRow("other sender") << "sender=teacher" << false;
        QTest::newRow("no contact") << "-contact" << false;
        QTest::newRow("no date") << "-date" << false;
        QTest::newRow("neither text nor seconds") << "-text" << true;
    }

    void messageDecodingNeedsItsKeysAndAKnownSender()
    {
        QFETCH(QString, change);
        QFETCH(bool, decodes);
        QJsonObject json = sampleChatMessage().toJson().toObject();
        if (change.startsWith('-'))
            json.remove(change.mid(1));
        else if (!change.isEmpty())
            json.insert(change.section('=', 0, 0), change.section('=', 1));
        QCOMPARE(chatJsonDecodes(Json::serialize(json), [](const QJsonValue &value) { ChatMessage::fromJson(value); }),
                 decodes);
    }

    // Part seconds count as a whole one, so 7.2 gives 8 while 60 stays 60. Infinity shows 0, and a
    // finite value too large for qint64, such as 1e300, is held at the largest qint64 instead of
    // overflowing.
    void previewRoundsVoiceUp_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("preview");
        QTest::newRow("0.2") << 0.2 << "语音 · 1 秒";
        QTest::newRow("7.2") << 7.2 << "语音 · 8 秒";
        QTest::newRow("60") << 60.0 << "语音 · 60 秒";
        QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << "语音 · 0 秒";
        QTest::newRow("beyond any count") << 1e300 << QString("语音 · %1 秒").arg(std::numeric_limits<qint64>::max());
    }

    void previewRoundsVoiceUp()
    {
        QFETCH(double, seconds);
        QFETCH(QString, preview);
        ChatMessage voice = sampleChatMessage();
        voice.text.reset();
        voice.seconds = seconds;
        QCOMPARE(voice.preview(), preview);
        // With text and seconds both unset the preview still takes the voice form, with 0 seconds.
        voice.seconds.reset();
        QCOMPARE(voice.preview(), QString("语音 · 0 秒"));
        QCOMPARE(sampleChatMessage().preview(), QString("你好"));
    }

    // The ids are spelled out in full, so a change to either string shows up here.
    void subscriptionIdsNameTheSide()
    {
        QCOMPARE(chatSubscriptionID(ChatSide::child), QString("kivora-chat-child-messages"));
        QCOMPARE(chatSubscriptionID(ChatSide::parent), QString("kivora-chat-parent-messages"));
    }

    void contactsAndDirectoriesNeedEveryKey()
    {
        const ChatContact contact = sampleChatContact("妈妈");
        QCOMPARE(ChatContact::fromJson(contact.toJson()), contact);
        QJsonObject withoutBinding = contact.toJson().toObject();
        withoutBinding.remove("binding");
        QVERIFY(!chatJsonDecodes(Json::serialize(withoutBinding), [](const QJsonValue &v) { ChatContact::fromJson(v); }));
        // Only the binding differs, which shows that equality takes it into account.
        ChatContact rebound = contact;
        rebound.binding = QUuid::createUuid();
        QVERIFY(rebound != contact);

        const ChatDirectory directory{3, {contact}, {sampleChatContact("爸爸", "_dad")}};
        QCOMPARE(ChatDirectory::fromJson(directory.toJson()), directory);
        QJsonObject withoutRetired = directory.toJson().toObject();
        withoutRetired.remove("retired");
        QVERIFY(!chatJsonDecodes(Json::serialize(withoutRetired), [](const QJsonValue &v) { ChatDirectory::fromJson(v); }));

        // An access without a device leaves the key out altogether and reads back as unset. This
        // differs from the binding and retired keys above, whose absence is a decoding error.
        const ChatAccess handingOver{QUuid::createUuid(), QUuid::createUuid(), std::nullopt, 2, 9, directory};
        QVERIFY(!handingOver.toJson().toObject().contains("device"));
        QCOMPARE(ChatAccess::fromJson(handingOver.toJson()), handingOver);
    }

    void firstRegistrationAppendsAndRenameKeepsIdentity()
    {
        ChatDirectory directory;
        const QUuid phone = QUuid::createUuid();
        // The last two arguments are the entry to take over and the entry the caller expects to
        // hold. The spaces and the line break around the name are trimmed before it is stored.
        directory.registerPhone(phone, "_mum", "  妈妈 \n", std::nullopt, std::nullopt);
        QCOMPARE(directory.version, 1);
        QCOMPARE(directory.contacts.size(), 1);
        const ChatContact first = directory.contacts.first();
        QCOMPARE(first.name, QString("妈妈"));
        QCOMPARE(first.phone, phone);

        directory.registerPhone(QUuid::createUuid(), "_dad", "爸爸", std::nullopt, std::nullopt);
        // A phone may name its own entry as the one to take over. This is a plain rename: id and
        // binding stay, and the entry keeps its place in the list.
        directory.registerPhone(phone, "_mum", "妈咪", first, first);
        QCOMPARE(directory.version, 3);
        QCOMPARE(directory.contacts.first().id, first.id);
        QCOMPARE(directory.contacts.first().binding, first.binding);
        QCOMPARE(directory.contacts.first().name, QString("妈咪"));
        // Without an expected entry nothing is compared, and the phone's existing entry is updated
        // rather than a second one added. The version still rises from 3 to 4 although the name is
        // the same.
        directory.registerPhone(phone, "_mum", "妈咪", std::nullopt, std::nullopt);
        QCOMPARE(directory.version, 4);
        QCOMPARE(directory.contacts.size(), 2);
    }

    // Taking over keeps the contact's id but changes its phone and binding, so the same contact
    // can be told apart before and after the move. The old phone then no longer finds an entry.
    void aSecondPhoneTakesOverWithANewBinding()
    {
        ChatDirectory directory;
        const QUuid oldPhone = QUuid::createUuid();
        const QUuid newPhone = QUuid::createUuid();
        directory.registerPhone(oldPhone, "_mum", "妈妈", std::nullopt, std::nullopt);
        const ChatContact old = directory.contacts.first();
        directory.registerPhone(newPhone, "_mum", "妈妈", old, std::nullopt);
        QCOMPARE(directory.contacts.size(), 1);
        QCOMPARE(directory.contacts.first().id, old.id);
        QCOMPARE(directory.contacts.first().phone, newPhone);
        QVERIFY(directory.contacts.first().binding != old.binding);
        QVERIFY(!directory.contact(oldPhone, "_mum"));
    }

    // The edit column picks what the registering phone passes along: a stale or foreign expected
    // entry, or an entry to take over that it may not have. The 33 character name is one over the
    // limit.
    void refusedRegistrationsChangeNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("sentence");
        const QString badName = "请填写 1 至 32 字的称呼。";
        QTest::newRow("only spaces") << "   " << "" << badName;
        QTest::newRow("33 characters") << QString(33, QChar(0x5988)) << "" << badName;
        QTest::newRow("name of another active phone") << "爸爸" << "" << "这个称呼已使用，请换一个便于孩子区分的称呼。";
        QTest::newRow("expected entry differs") << "妈妈" << "expect-stale" << "这部手机的称呼或归属已更新，请重新打开消息。";
        QTest::newRow("expected entry missing") << "妈妈" << "expect-newphone" << "这部手机的称呼或归属已更新，请重新打开消息。";
        QTest::newRow("take over another account's") << "妈妈" << "take-dad" << "收件手机已更改，请刷新后再选择。";
        QTest::newRow("take over while having one") << "妈妈" << "take-second" << "收件手机已更改，请刷新后再选择。";
    }

    void refusedRegistrationsChangeNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, edit);
        QFETCH(QString, sentence);
        ChatDirectory directory;
        const QUuid phone = QUuid::createUuid();
        directory.registerPhone(phone, "_mum", "妈妈", std::nullopt, std::nullopt);
        directory.registerPhone(QUuid::createUuid(), "_dad", "爸爸", std::nullopt, std::nullopt);
        // Contacts 0 and 2 now share an account on different phones, and contact 1 belongs to the
        // other account; the take-over edits below pick them by index.
        directory.registerPhone(QUuid::createUuid(), "_mum", "妈妈2", std::nullopt, std::nullopt);
        const ChatDirectory before = directory;
        ChatContact stale = directory.contacts.first();
        // Differs from the stored entry in its name alone, which is enough for the registration to
        // be refused.
        stale.name = "旧称呼";
        QUuid who = phone;
        std::optional<ChatContact> expected, replacing;
        if (edit == "expect-stale")
            expected = stale;
        if (edit == "expect-newphone") {
            // A phone that isn't in the directory has no entry, so expecting any entry at all must
            // fail.
            who = QUuid::createUuid();
            expected = directory.contacts.first();
        }
        if (edit == "take-dad")
            replacing = directory.contacts.at(1);
        if (edit == "take-second")
            replacing = directory.contacts.at(2);
        QCOMPARE(pairingFailureOf([&] { directory.registerPhone(who, "_mum", name, replacing, expected); }), sentence);
        // Compares the whole directory, version included, so a refusal must leave no partial edit
        // behind.
        QCOMPARE(directory, before);
    }

    // Exactly 32 characters is the longest name allowed. A name held only by a retired contact is
    // free again, even for a different account.
    void namesOfThirtyTwoCharactersAndRetiredNamesAreAccepted()
    {
        ChatDirectory directory{0, {}, {sampleChatContact("外婆", "_grandma")}};
        directory.registerPhone(QUuid::createUuid(), "_mum", QString(32, QChar(0x5988)), std::nullopt, std::nullopt);
        directory.registerPhone(QUuid::createUuid(), "_dad", "外婆", std::nullopt, std::nullopt);
        QCOMPARE(directory.contacts.size(), 2);
    }

    // The argument lists the accounts that remain, not those to retire. If every contact's account
    // is in it, nothing changes and the version stays at 5.
    void retiringMovesOnlyAccountsThatLeft()
    {
        ChatDirectory directory{5, {sampleChatContact("妈妈", "_mum"), sampleChatContact("爸爸", "_dad"),
                                    sampleChatContact("妈妈的平板", "_mum")}, {}};
        const ChatDirectory before = directory;
        directory.retire({"_mum", "_dad"});
        QCOMPARE(directory, before);
        // Both contacts of the missing account move in one edit, so the version rises by one, from
        // 5 to 6, and they keep their relative order in retired.
        directory.retire({"_dad"});
        QCOMPARE(directory.version, 6);
        QCOMPARE(directory.contacts, QList<ChatContact>{before.contacts.at(1)});
        QCOMPARE(directory.retired, (QList<ChatContact>{before.contacts.at(0), before.contacts.at(2)}));
        QCOMPARE(directory.contactsOf("_dad"), QList<ChatContact>{before.contacts.at(1)});
        // An empty list means that no account remains, so the last contact is retired too and
        // joins the two already there.
        directory.retire({});
        QCOMPARE(directory.version, 7);
        QVERIFY(directory.contacts.isEmpty());
        QCOMPARE(directory.retired.size(), 3);
    }
};

// Q_OBJECT is used in a source file here, so the generated moc code is included below, after the
// class it refers to.
KIVORA_REGISTER_TEST(ChatRecordsTest)
#include "ChatRecordsTest.moc"
