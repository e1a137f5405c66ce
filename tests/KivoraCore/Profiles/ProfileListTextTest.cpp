/*
 * Compares the JSON text that one ProfileListText gives for a list of child profiles with a plain
 * encoding of the same list, made afresh. Each row hands over a function that edits the list, and
 * the same text object is asked before the edit, after it and once more for a third list, so text
 * kept wrongly from an earlier call shows up as a difference. A second test decodes the text and
 * expects the list back.
 */
#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Profiles/ProfileListText.h"
#include "tests/KivoraCore/Profiles/ProfileTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <functional>

using namespace kivora;
using namespace kivora::testing;

namespace {

using Change = std::function<void(QList<ChildProfile> &)>;

} // namespace

Q_DECLARE_METATYPE(Change)

class ProfileListTextTest : public QObject {
    Q_OBJECT

private slots:
    // One text kept from the list before may never stand for a profile that changed since.
    void textIsTheWholeListsAfterEachChange_data()
    {
        // The column holds a function, so a new kind of change needs only a new row.
        QTest::addColumn<Change>("change");
        QTest::newRow("nothing") << Change([](QList<ChildProfile> &) {});
        QTest::newRow("a name") << Change([](QList<ChildProfile> &list) { list[1].name = QStringLiteral("小红"); });
        QTest::newRow("a generation") << Change([](QList<ChildProfile> &list) { list[0].generation = 2; });
        QTest::newRow("a PIN removed") << Change([](QList<ChildProfile> &list) { list[2].verifier.reset(); });
        QTest::newRow("one added") << Change([](QList<ChildProfile> &list) { list.append(linkedProfile(9)); });
        QTest::newRow("one removed") << Change([](QList<ChildProfile> &list) { list.removeAt(1); });
        QTest::newRow("order changed") << Change([](QList<ChildProfile> &list) { list.move(0, 2); });
        // Both equal entries must be written out; a repeated profile may not be dropped from the
        // text.
        QTest::newRow("two the same") << Change([](QList<ChildProfile> &list) { list[1] = list[0]; });
        QTest::newRow("none left") << Change([](QList<ChildProfile> &list) { list.clear(); });
    }

    void textIsTheWholeListsAfterEachChange()
    {
        QFETCH(Change, change);
        QList<ChildProfile> profiles{linkedProfile(1), linkedProfile(2), linkedProfile(3)};
        // Only the third profile gets a PIN, so that the row resetting list[2].verifier has
        // something to remove.
        profiles[2].verifier = PINVerifier{QByteArray(16, '\x01'), QByteArray(32, '\x02')};
        ProfileListText text;
        QCOMPARE(text.of(profiles), Json::serialize(Json::encode(profiles)));
        change(profiles);
        QCOMPARE(text.of(profiles), Json::serialize(Json::encode(profiles)));
        // And back: the texts of the list before the change are not kept any more.
        const QList<ChildProfile> first{linkedProfile(1), linkedProfile(2), linkedProfile(3)};
        QCOMPARE(text.of(first), Json::serialize(Json::encode(first)));
    }

    void textReadsBackAsTheList()
    {
        const QList<ChildProfile> profiles{linkedProfile(1), unavailableProfile(2)};
        QCOMPARE(Json::decode<QList<ChildProfile>>(Json::parse(ProfileListText().of(profiles))), profiles);
    }
};

KIVORA_REGISTER_TEST(ProfileListTextTest)
#include "ProfileListTextTest.moc"
