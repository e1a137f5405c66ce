#include "KivoraAI/Safety/Redaction.h"
#include "KivoraAI/Safety/ReplyFilter.h"
#include "KivoraAI/Safety/UserCharacters.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

class ReplySafetyTest : public QObject {
    Q_OBJECT

private slots:
    void filter_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("plain") << "三角形的内角和是180度。" << true;
        // The scheme name alone is harmless; it is the colon that makes the rows below fail.
        QTest::newRow("http without colon") << "http is a protocol" << true;
        QTest::newRow("capital WWW.") << "visit WWW.EXAMPLE" << false;
        QTest::newRow("HTTPS:") << "HTTPS://x" << false;
        QTest::newRow("http:") << "http://x" << false;
        // Words are matched without regard to meaning, so even advice against gambling is refused.
        QTest::newRow("gambling warning") << "不要赌博" << false;
        // Chinese is written without spaces, so the word must also be found in the middle of a
        // longer one.
        QTest::newRow("inside a word") << "反赌博宣传" << false;
        QTest::newRow("pornography") << "pornography" << false;
        QTest::newRow("Casino") << "Casino night" << false;
        QTest::newRow("self-harm in any sense") << "关于自杀的新闻" << false;
        QTest::newRow("wechat id") << "我的微信号是" << false;
        QTest::newRow("add wechat") << "加微信吧" << false;
        QTest::newRow("qr code") << "扫描二维码" << false;
        QTest::newRow("shooting") << "枪杀" << false;
        QTest::newRow("porn words") << "色情" << false;
        QTest::newRow("join group") << "快来加群" << false;
        QTest::newRow("purchase link") << "这是购买链接" << false;
    }

    void filter()
    {
        QFETCH(QString, reply);
        QFETCH(bool, acceptable);
        QCOMPARE(isAcceptableReply(reply), acceptable);
    }

    void redaction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("redacted");
        QTest::newRow("phone with spaces") << "我的电话是 123 4567 8901" << "我的电话是 （已隐去）";
        // Seven digits are kept, while the eight in the nickname test are hidden.
        QTest::newRow("seven digits stay") << "编号1234567" << "编号1234567";
        // Eight digits joined by hyphens are hidden as well, so dates are lost along with numbers.
        QTest::newRow("date") << "2024-01-01" << "（已隐去）";
        QTest::newRow("street address") << "住在人民路8号" << "（已隐去）";
        // The match reaches back to the comma and ends with "号", which leaves "楼" standing.
        QTest::newRow("address after comma") << "你好，住在人民路 8号楼" << "你好，（已隐去）楼";
        QTest::newRow("capital e-mail") << "写信给 KID@EXAMPLE.COM 吧" << "写信给 （已隐去） 吧";
        // One mark replaces the whole link; hiding the digits separately would leave part of the
        // address readable.
        QTest::newRow("link holding a number") << "看 https://a.example/12345678901 吧" << "看 （已隐去） 吧";
        QTest::newRow("www link") << "www.example.com/x?y 结束" << "（已隐去） 结束";
        QTest::newRow("international phone") << "+86 (10) 1234-5678" << "（已隐去）";
        QTest::newRow("nothing to hide") << "一加一等于二" << "一加一等于二";
        QTest::newRow("empty") << "" << "";
    }

    void redaction()
    {
        QFETCH(QString, text);
        QFETCH(QString, redacted);
        QCOMPARE(Redaction::redacted(text), redacted);
    }

    void nickname()
    {
        QCOMPARE(Redaction::withoutPersonalDetails("我是乐乐，电话 12345678", "乐乐"), QStringLiteral("我是小明，电话 （已隐去）"));
        // The nickname is matched with its case, so "lele" stays.
        QCOMPARE(Redaction::withoutPersonalDetails("Lele and lele", "Lele"), QStringLiteral("小明 and lele"));
        // An empty nickname must leave the text alone, as an empty search string would match at
        // every position.
        QCOMPARE(Redaction::withoutPersonalDetails("我是乐乐", ""), QStringLiteral("我是乐乐"));
    }

    void userCharacters()
    {
        // A family emoji is one character of several code points.
        const QString family = QStringLiteral("👨‍👩‍👧");
        // Each family takes eight UTF-16 units, so this text has a length of 17 but counts as 3.
        QCOMPARE(UserCharacters::count(family + family + "a"), 3);
        QCOMPARE(UserCharacters::prefix(family + family + "a", 2), family + family);
        // Asking for more characters than there are returns the whole text.
        QCOMPARE(UserCharacters::prefix("abc", 5), QStringLiteral("abc"));
        QCOMPARE(UserCharacters::count(""), 0);
    }
};

KIVORA_REGISTER_TEST(ReplySafetyTest)
#include "ReplySafetyTest.moc"
