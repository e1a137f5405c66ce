// Characters as a person counts them, and which input sources are Chinese.
#include "KivoraCore/Foundation/GraphemeText.h"
#include "Kivora/Typing/InputSource.h"
#include "tests/support/TestRegistry.h"

#include <QtTest>

using namespace kivora;

// Table-driven checks of plain functions, with no window or bus. Lengths are in UTF-16 units, as
// QString counts them, while counts are in visible characters.
class TypingTextTest : public QObject {
    Q_OBJECT

private slots:
    void graphemes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("firstTwoLength");

        QTest::newRow("empty") << QString() << 0 << 0;
        QTest::newRow("ascii") << QStringLiteral("abc") << 3 << 2;
        QTest::newRow("chinese") << QStringLiteral("你好吗") << 3 << 2;
        // The letter and its accent are two units but one character: 2 + 1 for the x gives 3.
        QTest::newRow("combining mark") << QStringLiteral("e\u0301x") << 2 << 3;
        // Thumb and skin tone take two units each and form one character: 4 + 1 for the a gives 5.
        QTest::newRow("emoji with skin tone") << QStringLiteral("👍🏽a") << 2 << 5;
        // Three people of two units each and two joiners of one make 8, and the x makes 9.
        QTest::newRow("family emoji") << QStringLiteral("👨‍👩‍👧x") << 2 << 9;
        QTest::newRow("crlf is one") << QStringLiteral("\r\nz") << 2 << 3;
    }

    void graphemes()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(int, firstTwoLength);
        QCOMPARE(GraphemeText::count(text), count);
        QCOMPARE(GraphemeText::prefixLength(text, 2), firstTwoLength);
        // Asking for more characters than there are gives the whole length, and asking for none
        // gives 0. Both hold for the empty text too.
        QCOMPARE(GraphemeText::prefixLength(text, 100), text.size());
        QCOMPARE(GraphemeText::prefixLength(text, 0), 0);
    }

    void chineseSources_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("chinese");

        QTest::newRow("ibus pinyin") << "pinyin" << "zh_CN" << true;
        QTest::newRow("traditional") << "chewing" << "zh_TW" << true;
        QTest::newRow("us layout") << "xkb:us::eng" << "en" << false;
        QTest::newRow("fcitx keyboard") << "keyboard-us" << "en" << false;
        QTest::newRow("unnamed language") << "some-engine" << "" << false;
        // The code must begin with the Chinese language; "zh" further along doesn't count.
        QTest::newRow("language elsewhere in the code") << "x" << "en_zh" << false;
    }

    void chineseSources()
    {
        QFETCH(QString, id);
        QFETCH(QString, language);
        QFETCH(bool, chinese);
        QCOMPARE(isChineseInputSource(InputSource{id, language}), chinese);
    }

    void languageFromName_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("language");

        QTest::newRow("fcitx pinyin") << "pinyin" << "zh";
        QTest::newRow("rime") << "rime" << "zh";
        QTest::newRow("shuangpin") << "shuangpin" << "zh";
        // "pinyin" is not at the start here, so a prefix check would miss it.
        QTest::newRow("libpinyin engine") << "libpinyin" << "zh";
        // A name that gives no hint yields an empty string, not a guess. isChineseInputSource()
        // then answers false for it.
        QTest::newRow("keyboard") << "keyboard-us" << "";
    }

    void languageFromName()
    {
        QFETCH(QString, id);
        QFETCH(QString, language);
        QCOMPARE(InputSource::languageFromName(id), language);
    }
};

KIVORA_REGISTER_TEST(TypingTextTest)
#include "TypingTextTest.moc"
