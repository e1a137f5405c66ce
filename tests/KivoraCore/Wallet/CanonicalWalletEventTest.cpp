/*
 * Tries the quick reader from two sides. Events built in memory are serialized and must come back
 * from it unchanged, and texts altered by hand must either be declined or give what the general
 * reader gives. Both sides start from one sample, kept once as an event and once as JSON, so the
 * two have to describe the same values. The event rows also run through the ledger's row writer,
 * which ties the texts tried here to the ones the ledger stores.
 */
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Wallet/CanonicalWalletEvent.h"
#include "KivoraCore/Wallet/WalletLedgerRows.h"
#include "tests/KivoraCore/Wallet/WalletSamples.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <bit>
#include <limits>

// The quick reader of ledger rows against the general one (Json::parse + WalletEvent::fromJson):
// whatever the quick reader takes, the general reader takes too, as the same event.

using namespace kivora;

namespace {

using Kind = WalletEvent::Kind;

// Turns a DecodingError into an empty optional, the form in which the quick reader declines a
// text, so that both results can be compared alike. An exception of another type isn't caught and
// can't pass for a declined text.
std::optional<WalletEvent> generalDecoding(const QByteArray &text)
{
    try {
        return WalletEvent::fromJson(Json::parse(text));
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

/// Equal events, the dates equal to the bit (so that -0 and 0 differ too).
bool sameEvent(const WalletEvent &a, const WalletEvent &b)
{
    // For -0.0 the cast gives 0x8000000000000000 and for 0.0 it gives 0, though a comparison of
    // doubles calls them equal; operator== still covers the other fields.
    return a == b
        && std::bit_cast<quint64>(a.date.secondsSinceReferenceDate())
        == std::bit_cast<quint64>(b.date.secondsSinceReferenceDate());
}

QString describe(const WalletEvent &event)
{
    return QString::fromUtf8(Json::serialize(event.toJson()));
}

// Holds the values that sampleText spells out, field by field; the two are kept in step by hand.
WalletEvent canonicalSample()
{
    // The empty last field is commandID. Its counterpart in sampleText is a missing key, not a
    // null: the row "command null" shows that the quick reader declines null.
    return {QStringLiteral("typing_round:A"), Kind::typing, Date(794491200), QStringLiteral("2026-03-10"), 3, 0,
            QStringLiteral("指法训练"), 2, std::nullopt};
}

/// The sample as the ledger writes it, with `from` replaced by `to`.
QByteArray sampleText(const QByteArray &from = {}, const QByteArray &to = {})
{
    // The keys stand in alphabetical order without white space, and that layout matters: rows that
    // only reorder the keys or add a space are declined by the quick reader.
    QByteArray text = R"({"date":794491200,"day":"2026-03-10","generation":2,"id":"typing_round:A","kind":"typing",)"
                      R"("note":"指法训练","seconds":0,"stars":3})";
    // QByteArray::replace changes each occurrence, so `from` should occur once: "typing" with both
    // quotes hits the kind but not the id, which goes on as "typing_round:A". A pattern that isn't
    // found leaves the sample as it is, and the row would then quietly try the plain sample.
    return from.isEmpty() ? text : text.replace(from, to);
}

} // namespace


// A slot with a partner named _data runs once for each row the partner adds, and QFETCH finds
// values by column name, so names and types have to agree in both.
class CanonicalWalletEventTest : public QObject {
    Q_OBJECT

private slots:
    // The check of the ledger's writer takes its rows from here too, so a row added for the reader
    // is tried on the writer as well.
    void eventsAsTheLedgerWritesThemAreReadQuickly_data()
    {
        QTest::addColumn<WalletEvent>("event");
        const WalletEvent sample = canonicalSample();
        // Changes a copy, so a row differs from the sample only in what its own lambda sets.
        auto with = [&sample](auto change) {
            WalletEvent event = sample;
            change(event);
            return event;
        };
        QTest::newRow("plain") << sample;
        // The one event row with a commandID. It passes only if the serializer writes the UUID in
        // capitals, since the quick reader declines small letters (row "command in small
        // letters").
        QTest::newRow("parent command") << with([](WalletEvent &e) {
            e.commandID = QUuid::fromString(QStringLiteral("0e1d2c3b-4a59-4867-9586-a4b3c2d1e0f9"));
        });
        // Mixes what JSON has to escape (quote, backslash, control characters) with 0x7F, which it
        // lets stand. The zero sits before the end, so a reader that stopped at it would lose the
        // 0x7F.
        QTest::newRow("escaped note") << with([](WalletEvent &e) {
            e.note = QStringLiteral("\"quoted\" back\\slash a/b\nline\ttab\r\b\f") + QChar(1) + QChar(0x1f)
                + QChar(0) + QChar(0x7f);
        });
        // The JSON parser keeps a leading U+FEFF in a string that holds an escape, where
        // QString::fromUtf8 would take it for a byte-order mark and drop it.
        QTest::newRow("escaped note that starts with U+FEFF")
            << with([](WalletEvent &e) { e.note = QString(QChar(0xFEFF)) + QStringLiteral("\"x\""); });
        QTest::newRow("escaped texts that start with two U+FEFF") << with([](WalletEvent &e) {
            e.note = QString(QChar(0xFEFF)) + QChar(0xFEFF) + QStringLiteral("a\tb");
            e.id = QString(QChar(0xFEFF)) + QStringLiteral("typing_round:\nA");
        });
        // One text with UTF-8 sequences of two bytes (é), three (the Chinese characters) and four
        // (the gift, a surrogate pair in QString).
        QTest::newRow("characters beyond the BMP") << with([](WalletEvent &e) { e.note = QStringLiteral("兑换 🎁 礼物 é"); });
        // clear() leaves null strings, which QString's operator== takes as equal to empty ones.
        QTest::newRow("empty texts") << with([](WalletEvent &e) {
            e.note.clear();
            e.id.clear();
            e.day.clear();
        });
        // Doubles of this size lie 2^-23 apart, so the literal is rounded to the nearest one, and
        // that one has to survive bit for bit.
        QTest::newRow("fractional date") << with([](WalletEvent &e) { e.date = Date(794491200.123456789); });
        QTest::newRow("date one tenth") << with([](WalletEvent &e) { e.date = Date(0.1); });
        QTest::newRow("negative date") << with([](WalletEvent &e) { e.date = Date(-978307200.5); });
        QTest::newRow("date zero") << with([](WalletEvent &e) { e.date = Date(0); });
        // The smallest positive double; a conversion that loses subnormals would give 0.
        QTest::newRow("smallest date") << with([](WalletEvent &e) { e.date = Date(5e-324); });
        QTest::newRow("huge date") << with([](WalletEvent &e) { e.date = Date(1e300); });
        // This is 2^60, which a double holds exactly and qint64 can hold too. The 1e19 of the next
        // row is past qint64's largest value, about 9.22e18.
        QTest::newRow("integral date above 2^53") << with([](WalletEvent &e) { e.date = Date(1152921504606846976.0); });
        QTest::newRow("integral date beyond 64 bits") << with([](WalletEvent &e) { e.date = Date(1e19); });
        // The largest qint64, 2^63 - 1, would become 2^63 on the way through a double, so integers
        // have to be read as integers.
        QTest::newRow("64-bit edges") << with([](WalletEvent &e) {
            e.stars = std::numeric_limits<qint64>::max();
            e.seconds = std::numeric_limits<qint64>::min();
            e.generation = -1;
        });
        QTest::newRow("historical kind") << with([](WalletEvent &e) { e.kind = Kind::historicalCorrection; });
    }

    void eventsAsTheLedgerWritesThemAreReadQuickly()
    {
        QFETCH(WalletEvent, event);
        const QByteArray text = Json::serialize(event.toJson());
        const std::optional<WalletEvent> quick = CanonicalWalletEvent::decoded(text);
        // QVERIFY2 leaves the slot when it fails, so *quick below is read only when there is a
        // value.
        QVERIFY2(quick, text.constData());
        QVERIFY2(sameEvent(*quick, event), qPrintable(describe(*quick)));
        const std::optional<WalletEvent> general = generalDecoding(text);
        QVERIFY(general);
        QVERIFY2(sameEvent(*quick, *general), qPrintable(describe(*general)));
    }

    // The ledger's own writer of rows gives the serializer's text of the event.
    void theLedgerWritesTheSerializedEvent_data() { eventsAsTheLedgerWritesThemAreReadQuickly_data(); }
    // The quick reader takes one layout only, so a writer that strayed from the serializer's bytes
    // would produce rows it declines.
    void theLedgerWritesTheSerializedEvent()
    {
        QFETCH(WalletEvent, event);
        QCOMPARE(WalletLedger::Rows::encoded(event), Json::serialize(event.toJson()));
    }

    void everyKindIsReadQuickly()
    {
        // The kinds come from the JSON mapping itself, so one added there is tried here without an
        // edit.
        for (const auto &[kind, raw] : jsonRawValues(Kind{})) {
            WalletEvent event = canonicalSample();
            event.kind = kind;
            const std::optional<WalletEvent> quick = CanonicalWalletEvent::decoded(Json::serialize(event.toJson()));
            QVERIFY2(quick && quick->kind == kind, raw.data());
        }
    }

    // Every other text is left to the general reader: the quick reader gives nothing, or
    // (for a text it can read) exactly what the general reader gives. `valid` is the general
    // reader's verdict, lenient in places (raw control characters, unknown escapes, ".5").
    void otherTextsGetTheGeneralReadersVerdict_data()
    {
        // Of the four pairs of verdicts, quick without valid must not occur: it would mean a text
        // that only the quick reader takes.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("quick");
        QTest::addColumn<bool>("valid");

        QTest::newRow("as written") << sampleText() << true << true;
        QTest::newRow("keys reordered") << sampleText(R"("seconds":0,"stars":3)", R"("stars":3,"seconds":0)") << false << true;
        QTest::newRow("unknown key") << sampleText(R"("stars":3})", R"("stars":3,"mood":"happy"})") << false << true;
        QTest::newRow("unknown key first") << sampleText(R"({"date")", R"({"aaa":1,"date")") << false << true;
        QTest::newRow("space after a colon") << sampleText(R"("stars":3)", R"("stars": 3)") << false << true;
        QTest::newRow("spaces around") << " " + sampleText() + "\n" << false << true;
        QTest::newRow("unicode escape") << sampleText("指法训练", R"(\u6307法训练)") << false << true;
        QTest::newRow("upper-case control escape") << sampleText("指法训练", R"(a\u001Fb)") << false << true;
        QTest::newRow("control escape for a named one") << sampleText("指法训练", R"(a\u000ab)") << false << true;
        QTest::newRow("escaped surrogate pair") << sampleText("指法训练", R"(\ud83c\udf81)") << false << true;
        QTest::newRow("lone escaped surrogate") << sampleText("指法训练", R"(\ud83c)") << false << true;
        QTest::newRow("slash unescaped") << sampleText("指法训练", "a/b") << false << true;
        QTest::newRow("slash escaped") << sampleText("指法训练", R"(a\/b)") << true << true;
        QTest::newRow("escaped quote and backslash") << sampleText("指法训练", R"(\"\\)") << true << true;
        QTest::newRow("raw control character") << sampleText("指法训练", "a\tb") << false << true;
        QTest::newRow("unknown escape") << sampleText("指法训练", R"(a\qb)") << false << true;
        // The literal is split because a hex escape in C++ goes on while hex digits follow: \xffb
        // would be read as one escape.
        QTest::newRow("invalid UTF-8") << sampleText("指法训练", "a\xff" "b") << false << false;
        // C0 AF is an overlong slash, ED A0 80 is the surrogate U+D800 and E6 8C lacks the last
        // byte of 指. EF BF BE is well-formed UTF-8 for U+FFFE, hence the different verdict.
        QTest::newRow("overlong UTF-8") << sampleText("指法训练", "a\xc0\xaf" "b") << false << false;
        QTest::newRow("encoded surrogate") << sampleText("指法训练", "a\xed\xa0\x80" "b") << false << false;
        QTest::newRow("truncated UTF-8") << sampleText("指法训练", "a\xe6\x8c") << false << false;
        QTest::newRow("noncharacter") << sampleText("指法训练", "a\xef\xbf\xbe" "b") << false << true;
        QTest::newRow("stars as text") << sampleText(R"("stars":3)", R"("stars":"3")") << false << false;
        QTest::newRow("stars a fraction") << sampleText(R"("stars":3)", R"("stars":1.5)") << false << false;
        QTest::newRow("stars with a zero fraction") << sampleText(R"("stars":3)", R"("stars":3.0)") << false << true;
        QTest::newRow("stars with an exponent") << sampleText(R"("stars":3)", R"("stars":3e0)") << false << true;
        QTest::newRow("stars null") << sampleText(R"("stars":3)", R"("stars":null)") << false << false;
        QTest::newRow("stars leading zero") << sampleText(R"("stars":3)", R"("stars":03)") << false << false;
        QTest::newRow("stars plus sign") << sampleText(R"("stars":3)", R"("stars":+3)") << false << false;
        QTest::newRow("stars minus zero") << sampleText(R"("stars":3)", R"("stars":-0)") << false << true;
        QTest::newRow("stars largest") << sampleText(R"("stars":3)", R"("stars":9223372036854775807)") << true << true;
        QTest::newRow("stars smallest") << sampleText(R"("stars":3)", R"("stars":-9223372036854775808)") << true << true;
        QTest::newRow("stars beyond largest") << sampleText(R"("stars":3)", R"("stars":9223372036854775808)") << false << false;
        QTest::newRow("stars beyond smallest") << sampleText(R"("stars":3)", R"("stars":-9223372036854775809)") << false << true;
        // The first whole number a double can't hold; read through one, it would come back as
        // 9007199254740992.
        QTest::newRow("stars 2^53 + 1") << sampleText(R"("stars":3)", R"("stars":9007199254740993)") << true << true;
        QTest::newRow("seconds missing") << sampleText(R"("seconds":0,)", "") << false << false;
        QTest::newRow("id missing") << sampleText(R"("id":"typing_round:A",)", "") << false << false;
        QTest::newRow("id a number") << sampleText(R"("typing_round:A")", "7") << false << false;
        QTest::newRow("unknown kind") << sampleText(R"("typing")", R"("knitting")") << false << false;
        QTest::newRow("kind in capitals") << sampleText(R"("typing")", R"("TYPING")") << false << false;
        QTest::newRow("historical raw kind") << sampleText(R"("typing")", R"("camp")") << true << true;
        QTest::newRow("date as text") << sampleText("794491200", R"("794491200")") << false << false;
        QTest::newRow("date a fraction") << sampleText("794491200", "794491200.25") << true << true;
        QTest::newRow("date one tenth") << sampleText("794491200", "0.1") << true << true;
        // Parses to the same double as 0.1, but with more digits than needed, and only the
        // shortest spelling is taken quickly.
        QTest::newRow("date not shortest") << sampleText("794491200", "0.10000000000000001") << false << true;
        QTest::newRow("date with a zero fraction") << sampleText("794491200", "794491200.0") << false << true;
        QTest::newRow("date exponent") << sampleText("794491200", "1e+300") << true << true;
        QTest::newRow("date exponent in capitals") << sampleText("794491200", "1E+300") << false << true;
        QTest::newRow("date exponent without sign") << sampleText("794491200", "1e300") << false << true;
        QTest::newRow("date smallest subnormal") << sampleText("794491200", "5e-324") << true << true;
        QTest::newRow("date beyond doubles") << sampleText("794491200", "1e999") << false << false;
        // Read as the integer 0, this would lose the sign that sameEvent looks at; both spellings
        // of minus zero are left to the general reader.
        QTest::newRow("date minus zero") << sampleText("794491200", "-0") << false << true;
        QTest::newRow("date minus zero fraction") << sampleText("794491200", "-0.0") << false << true;
        QTest::newRow("date negative fraction") << sampleText("794491200", "-0.5") << true << true;
        QTest::newRow("date integral beyond 64 bits") << sampleText("794491200", "10000000000000000000") << false << true;
        QTest::newRow("date infinity word") << sampleText("794491200", "inf") << false << false;
        QTest::newRow("date nan word") << sampleText("794491200", "nan") << false << false;
        QTest::newRow("date leading dot") << sampleText("794491200", ".5") << false << true;
        QTest::newRow("command in capitals")
            << sampleText(R"({"date")", R"({"commandID":"0E1D2C3B-4A59-4867-9586-A4B3C2D1E0F9","date")") << true << true;
        QTest::newRow("command in small letters")
            << sampleText(R"({"date")", R"({"commandID":"0e1d2c3b-4a59-4867-9586-a4b3c2d1e0f9","date")") << false << true;
        // QUuid::fromString would accept the braces, but the general reader refuses them.
        QTest::newRow("command in braces")
            << sampleText(R"({"date")", R"({"commandID":"{0E1D2C3B-4A59-4867-9586-A4B3C2D1E0F9}","date")") << false << false;
        QTest::newRow("command null") << sampleText(R"({"date")", R"({"commandID":null,"date")") << false << true;
        QTest::newRow("command too short")
            << sampleText(R"({"date")", R"({"commandID":"0E1D2C3B-4A59-4867-9586-A4B3C2D1E0F","date")") << false << false;
        QTest::newRow("trailing comma") << sampleText(R"("stars":3})", R"("stars":3,})") << false << false;
        QTest::newRow("trailing text") << sampleText() + "x" << false << false;
        QTest::newRow("two objects") << sampleText() + sampleText() << false << false;
        QTest::newRow("truncated") << sampleText().chopped(1) << false << false;
        QTest::newRow("empty") << QByteArray() << false << false;
        QTest::newRow("array") << QByteArray("[]") << false << false;
        QTest::newRow("plain text that starts with U+FEFF")
            << sampleText("\"指法训练\"", "\"\xEF\xBB\xBF指法训练\"") << true << true;
        // The length is given because a QByteArray made from a bare char pointer would end at the
        // zero byte.
        QTest::newRow("embedded zero byte") << sampleText("指法训练", QByteArray("a\0b", 3)) << false << true;
    }

    void otherTextsGetTheGeneralReadersVerdict()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, quick);
        QFETCH(bool, valid);
        const std::optional<WalletEvent> general = generalDecoding(text);
        QCOMPARE(bool(general), valid);
        const std::optional<WalletEvent> quickly = CanonicalWalletEvent::decoded(text);
        QCOMPARE(bool(quickly), quick);
        // An empty result needs no comparison. Where there is one, the table has `valid` true, so
        // the check above guarantees that *general holds a value.
        if (quickly)
            QVERIFY2(sameEvent(*quickly, *general), qPrintable(describe(*quickly) + " / " + describe(*general)));
    }
};

// The .moc included below holds the meta-object code for a Q_OBJECT class defined in a .cpp file;
// without it the test doesn't link.
KIVORA_REGISTER_TEST(CanonicalWalletEventTest)

#include "CanonicalWalletEventTest.moc"
