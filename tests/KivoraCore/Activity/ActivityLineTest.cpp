/*
 * Checks the one-line JSON form of a journal entry in both directions, and the two readers that
 * must agree on it. The writing tests encode a line built in code and compare it as a JSON object
 * or decode it again. The reading tests run tables of texts through ActivityLine::decode and
 * through ActivityLineFastDecode, with the JSON document as the reference. A fast read may decline
 * a text, but where it answers, its line must encode to the same bytes as the document's. The last
 * tests cover a text pool shared between lines and the module given to a line that stores none.
 */
#include "KivoraCore/Activity/ActivityLine.h"
#include "KivoraCore/Activity/ActivityLineFastDecode.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "tests/KivoraCore/Activity/ActivityTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace kivora;
using kivora::test::json;

namespace {

// The four identifiers differ, so a reader or writer that mixes up two members fails the
// comparisons.
const QUuid profile("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
const QUuid family("{0B0E5D5A-1F3C-4C8E-9D2A-7A1B2C3D4E5F}");
const QUuid child("{A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF}");
const QUuid video("{11111111-2222-4333-8444-555555555555}");

QJsonObject objectOf(const QByteArray &text)
{
    // Comparing objects instead of bytes leaves member order and spacing out of the comparison.
    // Text that does not parse gives an empty object.
    return QJsonDocument::fromJson(text).object();
}

// A line with all its optional members set except localOnly, which keeps its default. The tests
// change single members of their own copy. The date carries a fraction of 0.75 s on purpose:
// 1710059400.75 has to be written as 2024-03-10T08:30:00Z.
ActivityLine watchLine()
{
    ActivityLine line;
    line.eventID = QUuid("{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}");
    line.family = family;
    line.child = child;
    line.childName = "小明";
    line.date = Date::fromUnixSeconds(1710059400.75);
    line.actor = "小明";
    line.profileID = profile;
    line.action = "观看视频";
    line.detail = "奖励视频 · 观看 2分钟";
    line.loggedModule = ActivityModule::videoWatching;
    line.video = VideoWatch{"海底世界", VideoWatch::Source::reward, 120};
    line.videoDestination = VideoWatch::Destination::library(video);
    return line;
}

// The smallest line that decodes, with `extra` members added.
QByteArray minimalLine(const QByteArray &extra = {})
{
    // The closing brace is added last, so `extra` has to start with a comma. Callers may pass raw
    // bytes here, which is how invalid UTF-8 gets into a line.
    return json("{'date':'2024-03-10T08:30:00Z','actor':'系统','action':'应用启动','detail':''") + extra + "}";
}

} // namespace

class ActivityLineTest : public QObject {
    Q_OBJECT

private slots:
    void writesTheLineForm()
    {
        const QByteArray text = watchLine().encoded();
        const QByteArray expected = json("{"
            "'eventID': 'E621E1F8-C36C-495A-93FC-0C247A3E6E5F',"
            "'family': '0B0E5D5A-1F3C-4C8E-9D2A-7A1B2C3D4E5F',"
            "'child': 'A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF',"
            "'childName': '小明',"
            "'date': '2024-03-10T08:30:00Z',"
            "'actor': '小明',"
            "'profileID': '6F9619FF-8B86-D011-B42D-00C04FC964FF',"
            "'action': '观看视频',"
            "'detail': '奖励视频 · 观看 2分钟',"
            "'loggedModule': 'videoWatching',"
            "'video': {'title': '海底世界', 'source': 'reward', 'seconds': 120},"
            "'videoDestination': {'library': {'_0': '11111111-2222-4333-8444-555555555555'}}"
            "}");
        // The journal holds one entry per line, so a line break inside the encoded text would
        // split the entry in two.
        QVERIFY(!text.contains('\n'));
        QCOMPARE(objectOf(text), objectOf(expected));
    }

    void leavesOutWhatIsAbsent()
    {
        ActivityLine line;
        line.date = Date::fromUnixSeconds(1710059400);
        line.actor = "系统";
        line.action = "应用启动";
        const QJsonObject object = objectOf(line.encoded());
        // QJsonObject gives its keys sorted, so this list is alphabetical and does not show the
        // order of writing. The empty detail is still written, because the decoder refuses a line
        // without that key. localOnly is missing while it is false.
        QCOMPARE(object.keys(), QStringList({"action", "actor", "date", "detail"}));
        QCOMPARE(object.value("detail"), QJsonValue(""));

        // The flag appears in the line once it is true; a missing flag reads back as false.
        line.localOnly = true;
        QCOMPARE(objectOf(line.encoded()).value("localOnly"), QJsonValue(true));
    }

    void keepsALineBreakInsideTheString()
    {
        ActivityLine line = watchLine();
        // Covers a line feed, a carriage return with a line feed, and the Unicode line separator
        // U+2028. The first two must not appear as raw bytes in the encoded line, and all three
        // have to come back unchanged.
        line.detail = "第一行\n第二行\r\n\u2028";
        const QByteArray text = line.encoded();
        QVERIFY(!text.contains('\n'));
        QVERIFY(!text.contains('\r'));
        QCOMPARE(ActivityLine::decode(text)->detail, line.detail);
    }

    void readsBackWhatItWrote()
    {
        const ActivityLine written = watchLine();
        const std::optional<ActivityLine> read = ActivityLine::decode(written.encoded());
        // Stops here when nothing was decoded, since the comparisons below dereference the result.
        QVERIFY(read);
        QCOMPARE(read->eventID, written.eventID);
        QCOMPARE(read->family, written.family);
        QCOMPARE(read->child, written.child);
        QCOMPARE(read->childName, written.childName);
        // The written line has no localOnly member, so this checks the value given for a missing
        // one.
        QCOMPARE(read->localOnly, false);
        // Whole seconds only: the fraction is dropped on writing.
        QCOMPARE(read->date, Date::fromUnixSeconds(1710059400));
        QCOMPARE(read->actor, written.actor);
        QCOMPARE(read->profileID, written.profileID);
        QCOMPARE(read->action, written.action);
        QCOMPARE(read->detail, written.detail);
        QCOMPARE(read->loggedModule, written.loggedModule);
        QCOMPARE(read->video, written.video);
        QCOMPARE(read->videoDestination, written.videoDestination);
    }

    void websiteDestinationRoundTrips()
    {
        ActivityLine line = watchLine();
        // The page address holds a colon, slashes, a question mark and an equals sign, which must
        // all survive the trip. The website case names its members, while the library case stores
        // its identifier under `_0`.
        line.videoDestination = VideoWatch::Destination::website(video, "https://www.bilibili.com/video/BV1?p=2");
        const QByteArray expected = json("{'website': {'entry': '11111111-2222-4333-8444-555555555555',"
            "'page': 'https://www.bilibili.com/video/BV1?p=2'}}");
        QCOMPARE(objectOf(line.encoded()).value("videoDestination").toObject(), objectOf(expected));
        QCOMPARE(ActivityLine::decode(line.encoded())->videoDestination, line.videoDestination);
    }

    void decodesOnlyWellFormedLines_data()
    {
        // The accepted rows come first, then the refused ones. A refused optional member refuses
        // the whole line: the bad values below are added to a minimal line that decodes without
        // them.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("decodes");

        QTest::newRow("the four required keys") << minimalLine() << true;
        QTest::newRow("unknown keys are ignored") << minimalLine(json(",'mood':'happy','v':[1,2]")) << true;
        QTest::newRow("localOnly false") << minimalLine(json(",'localOnly':false")) << true;
        QTest::newRow("lower-case UUID") << minimalLine(json(",'profileID':'6f9619ff-8b86-d011-b42d-00c04fc964ff'"))
                                         << true;
        // 16:30 at +08:00 is the same instant as 08:30Z in the other rows.
        QTest::newRow("date with an offset") << json("{'date':'2024-03-10T16:30:00+08:00','actor':'a',"
                                                       "'action':'b','detail':''}")
                                             << true;
        QTest::newRow("website watch") << minimalLine(json(",'video':{'title':'t','source':'website','seconds':5},"
                                                  "'videoDestination':{'website':{'entry':"
                                                  "'11111111-2222-4333-8444-555555555555','page':'https://a.b/'}}"))
                                       << true;

        QTest::newRow("no date") << json("{'actor':'a','action':'b','detail':''}") << false;
        QTest::newRow("no actor") << json("{'date':'2024-03-10T08:30:00Z','action':'b','detail':''}")
                                  << false;
        QTest::newRow("no action") << json("{'date':'2024-03-10T08:30:00Z','actor':'a','detail':''}")
                                   << false;
        QTest::newRow("no detail") << json("{'date':'2024-03-10T08:30:00Z','actor':'a','action':'b'}")
                                   << false;
        // The writer drops fractions, and the decoder takes whole seconds only, so half a second
        // makes the line unreadable.
        QTest::newRow("date with a fraction") << json("{'date':'2024-03-10T08:30:00.5Z','actor':'a',"
                                                        "'action':'b','detail':''}")
                                              << false;
        QTest::newRow("date as a number") << json("{'date':731752200,'actor':'a','action':'b','detail':''}")
                                          << false;
        QTest::newRow("detail as null") << json("{'date':'2024-03-10T08:30:00Z','actor':'a','action':'b',"
                                                  "'detail':null}")
                                        << false;
        // An unknown module name refuses the line instead of counting as a missing module, which
        // would have it classified by its action.
        QTest::newRow("unknown module") << minimalLine(json(",'loggedModule':'sleeping'")) << false;
        QTest::newRow("module title") << minimalLine(json(",'loggedModule':'应用运行'")) << false;
        QTest::newRow("localOnly as text") << minimalLine(json(",'localOnly':'true'")) << false;
        QTest::newRow("eventID not a UUID") << minimalLine(json(",'eventID':'42'")) << false;
        QTest::newRow("childName a number") << minimalLine(json(",'childName':7")) << false;
        QTest::newRow("watch without seconds") << minimalLine(json(",'video':{'title':'t','source':'free'}")) << false;
        QTest::newRow("watch of unknown source") << minimalLine(json(",'video':{'title':'t','source':'tv','seconds':1}"))
                                                 << false;
        // Each case is well formed by itself; the line is refused because a destination must be
        // exactly one of them.
        QTest::newRow("destination with two cases")
            << minimalLine(json(",'videoDestination':{'library':{'_0':'11111111-2222-4333-8444-555555555555'},"
                       "'website':{'entry':'11111111-2222-4333-8444-555555555555','page':'https://a.b/'}}"))
            << false;
        QTest::newRow("not an object") << json("['date','actor']") << false;
        // The first 30 bytes end just after the date's closing quote, as a write cut short would
        // leave them: the date is whole, but the object is never closed.
        QTest::newRow("torn line") << minimalLine().left(30) << false;
        // Two entries with no line break between them count as one unreadable line, so the first
        // is not returned alone.
        QTest::newRow("two objects") << minimalLine() + minimalLine() << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void decodesOnlyWellFormedLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, decodes);
        QCOMPARE(ActivityLine::decode(text).has_value(), decodes);
    }

    // The reader without a JSON document gives the document's line for every text it is
    // sure of, and leaves every other text to the document.
    void quickReadingAgreesWithTheDocument_data()
    {
        // `quick` says whether the fast reader answers by itself. False does not mean that the
        // line is unreadable, only that the decision is left to the document; the test compares
        // that outcome separately.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("quick");
        QTest::newRow("a line the program wrote") << watchLine().encoded() << true;
        QTest::newRow("the four required keys") << minimalLine() << true;
        QTest::newRow("spaces between the parts") << json(" { 'date' : '2024-03-10T08:30:00Z' , 'actor':'a',"
                                                          "'action':'b','detail':'' } ")
                                                  << true;
        // After C++ unescaping, the text holds the eight short JSON escapes: backslash, quote,
        // slash, n, t, b, f and r.
        QTest::newRow("escapes") << minimalLine(json(",'childName':'\\\\ \\' \\/ \\n \\t \\b \\f \\r'")) << true;
        // The two escapes spell 小明 and mix lower-case and upper-case hex digits. Unlike these, an
        // escaped surrogate is left to the document, paired or alone.
        QTest::newRow("a character escaped") << minimalLine(json(",'childName':'\\u5c0f\\u660E'")) << true;
        QTest::newRow("a surrogate pair escaped") << minimalLine(json(",'childName':'\\ud83d\\ude00'")) << false;
        QTest::newRow("a lone surrogate escaped") << minimalLine(json(",'childName':'\\ud83d'")) << false;
        // A null optional counts as absent here, while the required detail may not be null.
        QTest::newRow("null optionals") << minimalLine(json(",'profileID':null,'video':null,'localOnly':null")) << true;
        // Members the line does not know still have to be skipped correctly, through nested arrays
        // and objects, numbers with an exponent and escapes, to find where the next member starts.
        QTest::newRow("unknown members of every kind")
            << minimalLine(json(",'n':-1.5e+3,'a':[1,'x',{'k':[true]}],'o':{'p':null},'s':'\\u00e9','t':true"))
            << true;
        QTest::newRow("lower-case UUID") << minimalLine(json(",'profileID':'6f9619ff-8b86-d011-b42d-00c04fc964ff'"))
                                         << true;
        QTest::newRow("UUID in braces") << minimalLine(json(",'profileID':'{6f9619ff-8b86-d011-b42d-00c04fc964ff}'"))
                                        << false;
        // A second actor raises the question of which value counts, so the text goes to the
        // document. A repeated unknown member, in the next row, changes nothing in the line and
        // may be read.
        QTest::newRow("a repeated member") << minimalLine(json(",'actor':'b'")) << false;
        QTest::newRow("a repeated unknown member") << minimalLine(json(",'x':1,'x':2")) << true;
        QTest::newRow("actor a number") << json("{'date':'2024-03-10T08:30:00Z','actor':7,'action':'b','detail':''}")
                                        << false;
        // This row and the next pass raw bytes. 0xFF cannot occur in UTF-8, and 0xC3 opens a
        // two-byte character that the quote after it does not complete. The second sits in a
        // member that is skipped, so skipped text is checked too.
        QTest::newRow("invalid UTF-8") << minimalLine(",\"childName\":\"\xff\"") << false;
        QTest::newRow("invalid UTF-8 in an unknown member") << minimalLine(",\"x\":[\"\xc3\"]") << false;
        QTest::newRow("a bad escape in an unknown member") << minimalLine(json(",'x':'\\u12G4'")) << false;
        // The C++ escape puts a real tab byte into the text; JSON allows control characters in
        // strings only as escapes.
        QTest::newRow("a tab in a text") << minimalLine(json(",'childName':'a\tb'")) << false;
        QTest::newRow("a number with a leading zero") << minimalLine(json(",'x':01")) << false;
        QTest::newRow("text after the object") << minimalLine() + " x" << false;
        QTest::newRow("unknown module") << minimalLine(json(",'loggedModule':'sleeping'")) << false;
        QTest::newRow("torn line") << minimalLine().left(30) << false;
        QTest::newRow("a date with an offset") << json("{'date':'2024-03-10T16:30:00+08:00','actor':'a','action':'b',"
                                                       "'detail':''}")
                                               << true;
        QTest::newRow("a date escaped") << json("{'date':'2024-03-10T08:30:00\\u005a','actor':'a','action':'b',"
                                                "'detail':''}")
                                        << false;
        QTest::newRow("a UUID escaped")
            << minimalLine(json(",'profileID':'6f9619ff-8b86-d011-b42d-00c04fc964f\\u0066'")) << false;
        QTest::newRow("a UUID with a letter past f")
            << minimalLine(json(",'profileID':'6f9619ff-8b86-d011-b42d-00c04fc964fg'")) << false;
        // 32 hex digits and four zeros make 36 characters, the length of a hyphenated UUID, so a
        // check of the length alone would let this through.
        QTest::newRow("a UUID without its hyphens")
            << minimalLine(json(",'profileID':'6f9619ff8b86d011b42d00c04fc964ff0000'")) << false;
        QTest::newRow("a module escaped") << minimalLine(json(",'loggedModule':'typin\\u0067'")) << false;
        // The literal is split because a hex escape in C++ takes every hex digit after it: written
        // together, \xbf would swallow the a. The three bytes are U+FEFF, which has to stay part
        // of the text.
        QTest::newRow("a BOM in a text") << minimalLine(",\"childName\":\"\xef\xbb\xbf" "a\"") << true;
    }

    void quickReadingAgreesWithTheDocument()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, quick);
        // Stays empty when the document refuses the text, which makes a refusal comparable with
        // the other reader's empty result.
        std::optional<ActivityLine> document;
        try {
            document = ActivityLine::fromJson(Json::parse(text));
        } catch (const DecodingError &) {
        }
        const std::optional<ActivityLine> read = ActivityLineFastDecode::decode(text);
        // Checked in both directions: a fast reader that declines a text marked as quick fails
        // too, even though the document would still give the right line.
        QCOMPARE(read.has_value(), quick);
        if (read) {
            QVERIFY(document);
            // Compares the encoded lines, so a difference in any member that is written shows up.
            QCOMPARE(read->encoded(), document->encoded());
        }
        // The public decoder must accept exactly what the document accepts, whether or not the
        // fast reader declined.
        QCOMPARE(ActivityLine::decode(text).has_value(), document.has_value());
    }

    // Lines decoded one after the other through one pool of texts read the same as each
    // decoded alone: texts that only share a start, the empty text, a text with an escape,
    // invalid UTF-8 that starts like a text seen before, and more texts than the pool
    // keeps, so that entries are replaced and asked for again.
    void linesReadThroughOnePoolOfTextsReadAsAlone()
    {
        QList<QByteArray> lines;
        for (const char *detail : {"正在练习", "正在练习打字", "", "正在练习", "a\\nb", "正在练习打字"})
            lines.append(json("{'date':'2024-03-10T08:30:00Z','actor':'小明','action':'使用模块','detail':'")
                         + detail + "'}");
        // The 40 names differ from one another, and the second round asks for them in the same
        // order, by which time later names may have taken the place of earlier ones.
        for (int round = 0; round < 2; ++round) {
            for (int number = 0; number < 40; ++number)
                lines.append(minimalLine(",\"childName\":\"孩子" + QByteArray::number(number) + "\""));
        }
        // 0xE5 0xAD are the first two of the three bytes of 孩, so this text agrees with the names
        // above up to the point where it breaks off. The valid name after it checks that the
        // broken text left nothing behind in the pool.
        lines.append(minimalLine(",\"childName\":\"\xe5\xad\"")); // cut inside a character
        lines.append(minimalLine(json(",'childName':'孩子0'")));
        // One pool serves the whole loop, so the order of the lines matters: each is read with
        // what the earlier ones left in it.
        ActivityLineFastDecode::TextPool pool;
        for (const QByteArray &line : lines) {
            const std::optional<ActivityLine> alone = ActivityLine::decode(line);
            const std::optional<ActivityLine> pooled = ActivityLine::decode(line, pool);
            QCOMPARE(pooled.has_value(), alone.has_value());
            if (alone)
                QCOMPARE(pooled->encoded(), alone->encoded());
        }
    }

    void lineWithoutModuleIsClassified()
    {
        const std::optional<ActivityLine> signIn =
            ActivityLine::decode(json("{'date':'2024-03-10T08:30:00Z','actor':'小明','action':'孩子登录','detail':''}"));
        QVERIFY(signIn);
        // loggedModule keeps what the line stored, here nothing; module() derives childSession for
        // this sign-in without filling it in.
        QVERIFY(!signIn->loggedModule);
        QCOMPARE(signIn->module(), ActivityModule(ActivityModule::childSession));

        // A stored module wins over the classification.
        const std::optional<ActivityLine> stored = ActivityLine::decode(
            json("{'date':'2024-03-10T08:30:00Z','actor':'小明','action':'孩子登录','detail':'','loggedModule':'home'}"));
        QCOMPARE(stored->module(), ActivityModule(ActivityModule::home));
    }
};

KIVORA_REGISTER_TEST(ActivityLineTest)
#include "ActivityLineTest.moc"
