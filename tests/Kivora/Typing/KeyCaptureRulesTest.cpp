// Key capture's decision for one key press, by option set, modifiers and input source.
#include "Kivora/Typing/KeyCaptureRules.h"
#include "tests/support/TestRegistry.h"

#include <QtTest>

using namespace kivora;

// QtTest carries table values as meta types, so addColumn and QFETCH need both declarations. They
// have to stand outside any namespace.
Q_DECLARE_METATYPE(KeyOutcome::Action)
Q_DECLARE_METATYPE(KeyPress)

namespace {

// Evdev scan codes of the keys used below.
constexpr int scanA = 30, scanF = 33, scanJ = 36, scanK = 37, scanQ = 16, scanV = 47, scanOne = 2;

// `text` is what the press typed with its modifiers and `unshifted` what the same key gives
// without them: Shift+1 has "!" and "1". `key` stays 0 except in rows for keys that type no text,
// such as Left and Insert.
KeyPress press(const QString &text, const QString &unshifted, int scanCode, Qt::KeyboardModifiers modifiers = {},
               int key = 0)
{
    KeyPress result;
    result.text = text;
    result.unshifted = unshifted;
    result.scanCode = scanCode;
    result.modifiers = modifiers;
    result.key = key;
    return result;
}

} // namespace

// decide_data() lists one key press per row with the options and the expected outcome, and
// decide() runs once for each row. A new rule is covered by adding a row; its name is what a
// failure reports.
class KeyCaptureRulesTest : public QObject {
    Q_OBJECT

private slots:
    void decide_data()
    {
        // The values in each row must follow this column order: press, three options, Chinese
        // source, then the expected action and key. Swapping two of the bools would still compile.
        QTest::addColumn<KeyPress>("keyPress");
        QTest::addColumn<bool>("preserveCase");
        QTest::addColumn<bool>("homeKeySample");
        QTest::addColumn<bool>("letterGame");
        QTest::addColumn<bool>("chineseSource");
        QTest::addColumn<KeyOutcome::Action>("action");
        QTest::addColumn<QString>("key");

        using A = KeyOutcome::Action;
        const auto shift = Qt::ShiftModifier;
        const auto ctrl = Qt::ControlModifier;
        // Normal mode.
        QTest::newRow("a") << press("a", "a", scanA) << false << false << false << false << A::Deliver << "a";
        // Without preserveCase the unshifted form is delivered, so "A" arrives as "a". The next
        // row has the same press with the option on and keeps "A".
        QTest::newRow("shift a") << press("A", "a", scanA, shift) << false << false << false << false << A::Deliver
                                 << "a";
        QTest::newRow("shift a, preserve case")
            << press("A", "a", scanA, shift) << true << false << false << false << A::Deliver << "A";
        // The text is a capital although no Shift is held, so lower-casing can't depend on the
        // Shift modifier.
        QTest::newRow("caps lock a") << press("A", "a", scanA) << false << false << false << false << A::Deliver
                                     << "a";
        // Plain lower-casing would leave "!" as it is. The expected "1" shows that the key's
        // unshifted text is used.
        QTest::newRow("shift 1 gives the key's own symbol")
            << press("!", "1", scanOne, shift) << false << false << false << false << A::Deliver << "1";
        QTest::newRow("shift 1, preserve case")
            << press("!", "1", scanOne, shift) << true << false << false << false << A::Deliver << "!";
        QTest::newRow("space") << press(" ", " ", 57) << false << false << false << false << A::Deliver << " ";
        // Return, Tab and Escape do carry text, but as control characters, and must reach the page
        // instead of being taken as typing.
        QTest::newRow("return") << press("\r", "\r", 28) << false << false << false << false << A::Pass << "";
        QTest::newRow("tab") << press("\t", "\t", 15) << false << false << false << false << A::Pass << "";
        QTest::newRow("escape") << press("\x1b", "\x1b", 1) << false << false << false << false << A::Pass << "";
        // 0x7f lies above the space, so a check for characters below 0x20 alone would deliver it
        // as text.
        QTest::newRow("delete") << press("\x7f", "\x7f", 111) << false << false << false << false << A::Pass << "";
        QTest::newRow("arrow") << press("", "", 105, {}, Qt::Key_Left) << false << false << false << false << A::Pass
                               << "";
        // The press comes from the physical A key, yet normal mode goes by the text and passes it
        // on. The letter game treats the same press differently, further down.
        QTest::newRow("non-ascii letter") << press("ф", "ф", scanA) << false << false << false << false << A::Pass
                                          << "";
        // With Ctrl held the text is the control character 0x16. The V shows only in the unshifted
        // text and the scan code.
        QTest::newRow("ctrl v pastes") << press("\x16", "v", scanV, ctrl) << false << false << false << false
                                       << A::Paste << "";
        QTest::newRow("ctrl shift v pastes")
            << press("\x16", "v", scanV, ctrl | shift) << false << false << false << false << A::Paste << "";
        // Insert types no text, so this press can be recognised only by its Qt key.
        QTest::newRow("shift insert pastes")
            << press("", "", 110, shift, Qt::Key_Insert) << false << false << false << false << A::Paste << "";
        QTest::newRow("ctrl a passes") << press("\x01", "a", scanA, ctrl) << false << false << false << false
                                       << A::Pass << "";
        // Alt leaves the text a plain "a", so the modifiers have to be looked at before the text,
        // or a shortcut would count as typing.
        QTest::newRow("alt a passes") << press("a", "a", scanA, Qt::AltModifier) << false << false << false << false
                                      << A::Pass << "";
        QTest::newRow("super q passes") << press("q", "q", scanQ, Qt::MetaModifier) << false << false << false
                                        << false << A::Pass << "";
        // Same key as the paste above, but with Meta: neither a paste nor a typed letter.
        QTest::newRow("meta v is no paste") << press("v", "v", scanV, Qt::MetaModifier) << false << false << false
                                            << false << A::Pass << "";
        // Swallow is not Pass: the letter is not delivered, and the page does not get it either.
        QTest::newRow("chinese source swallows")
            << press("a", "a", scanA) << false << false << false << true << A::Swallow << "";
        // The Chinese-source filter applies to typed text. Return passes and Ctrl+V pastes just as
        // they do under an English source.
        QTest::newRow("chinese source lets return pass")
            << press("\r", "\r", 28) << false << false << false << true << A::Pass << "";
        QTest::newRow("chinese source, ctrl v still pastes")
            << press("\x16", "v", scanV, ctrl) << false << false << false << true << A::Paste << "";
        // Home-key sample: F and J by their physical keys, no Chinese-source filter.
        QTest::newRow("home f on another layout")
            << press("у", "у", scanF) << false << true << false << true << A::Deliver << "f";
        QTest::newRow("home j") << press("j", "j", scanJ) << false << true << false << true << A::Deliver << "j";
        // K is neither F nor J and goes by its text. Under a Chinese source normal mode would
        // swallow it; the sample delivers it.
        QTest::newRow("home k unfiltered")
            << press("k", "k", scanK) << false << true << false << true << A::Deliver << "k";
        QTest::newRow("home ctrl f passes")
            << press("\x06", "f", scanF, ctrl) << false << true << false << true << A::Pass << "";
        // Letter game.
        QTest::newRow("game q") << press("q", "q", scanQ) << false << false << true << true << A::Deliver << "q";
        // preserveCase is off, yet the capital stays: the game keeps the case as typed.
        QTest::newRow("game shift q") << press("Q", "q", scanQ, shift) << false << false << true << false
                                      << A::Deliver << "Q";
        // The game takes letters only. The digit here and the space below go to the page, while
        // normal mode delivers both.
        QTest::newRow("game 1 passes") << press("1", "1", scanOne) << false << false << true << false << A::Pass
                                       << "";
        QTest::newRow("game space passes") << press(" ", " ", 57) << false << false << true << false << A::Pass
                                           << "";
        QTest::newRow("game ctrl q passes") << press("\x11", "q", scanQ, ctrl) << false << false << true << false
                                            << A::Pass << "";
        // The text is no ASCII letter, so the physical key decides: scan code 30 is A. The result
        // is a capital even without Shift, because letterForScanCode() gives capitals.
        QTest::newRow("game non-ascii letter found by key")
            << press("ф", "ф", scanA) << false << false << true << false << A::Deliver << "A";
        // Scan code 41 belongs to no letter key, so there is nothing to fall back on and the press
        // passes.
        QTest::newRow("game non-ascii on an unknown key")
            << press("ё", "ё", 41) << false << false << true << false << A::Pass << "";
        // The same chord is a paste in normal mode. In the game it passes like any other Ctrl
        // chord.
        QTest::newRow("game ctrl v passes") << press("\x16", "v", scanV, ctrl) << false << false << true << false
                                            << A::Pass << "";
    }

    void decide()
    {
        QFETCH(KeyPress, keyPress);
        QFETCH(bool, preserveCase);
        QFETCH(bool, homeKeySample);
        QFETCH(bool, letterGame);
        QFETCH(bool, chineseSource);
        QFETCH(KeyOutcome::Action, action);
        QFETCH(QString, key);

        // The options are filled by position: preserveCase, homeKeySample, letterGame. The source
        // goes in as a callable, which leaves it to decide() whether to ask for it at all.
        const KeyOutcome outcome = KeyCaptureRules::decide(keyPress, {preserveCase, homeKeySample, letterGame},
                                                           [&] { return chineseSource; });
        QCOMPARE(outcome.action, action);
        QCOMPARE(outcome.key, key);
    }

    void everyLetterKeyHasItsCapital()
    {
        // Listed in alphabetical order, not keyboard order: 30 is A, 48 is B, 44 is Z. The joined
        // result can then be compared with the alphabet.
        const QList<int> scanCodes{30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                   49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
        QString letters;
        // A missing code adds "?" in its place, so a failure shows which letter is absent without
        // shifting the others.
        for (int scanCode : scanCodes)
            letters += KeyCaptureRules::letterForScanCode(scanCode).value_or(QChar(u'?'));
        QCOMPARE(letters, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        // Scan code 2 is the digit 1, and -1 stands for no real key. Both must give an empty
        // optional.
        QVERIFY(!KeyCaptureRules::letterForScanCode(2));
        QVERIFY(!KeyCaptureRules::letterForScanCode(-1));
    }
};

KIVORA_REGISTER_TEST(KeyCaptureRulesTest)
#include "KeyCaptureRulesTest.moc"
