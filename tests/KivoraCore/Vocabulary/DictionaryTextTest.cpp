// The dictionary text is others' work under its licence: its definitions stand as they were
// published, even where our own code would word things differently.
#include "tests/support/TestRegistry.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QTest>

#include <algorithm>

// Reads the text once for the whole class, then looks up one line per data row. The digests show
// that a line changed but not which words did, and a failing row carries its headword as name.
class DictionaryTextTest : public QObject {
    Q_OBJECT

private:
    // A set has no order, so the lookup relies on a headword from the table starting a single
    // line; with two, which one gets hashed would be arbitrary.
    QSet<QString> m_lines;

private slots:
    void initTestCase()
    {
        QFile text(qEnvironmentVariable("KIVORA_TEST_SOURCE_DIR") + QStringLiteral("/resources/Dictionary/cedict.txt"));
        // Text mode turns CR LF into LF, which keeps a carriage return out of the hashed lines. A
        // failure here stops Qt Test from running the rows at all.
        QVERIFY(text.open(QIODevice::ReadOnly | QIODevice::Text));
        for (const QString &line : QString::fromUtf8(text.readAll()).split(u'\n'))
            m_lines.insert(line);
    }

    // Each line as published, by its SHA-256: the dictionary keeps the words of its makers.
    void publishedDefinitionsStand_data()
    {
        QTest::addColumn<QString>("headword");
        QTest::addColumn<QByteArray>("digest");
        const auto row = [](const char *headword, const char *digest) {
            QTest::newRow(headword) << QString::fromUtf8(headword) << QByteArray(digest);
        };
        row("包工", "143385596f7fc2f0cd6bb021070b75e8ff1f6a52b321a8f2d76a6647aaf53243");
        row("型號", "22f3bf6a8c535f210fbf2ffa960bd55a29169faf6c1d855727c530ec0cc7642a");
        row("技術規範", "68acab605444bef2fc3327a323f29cfaa8a1e418bde47bccaf541f83ef6f53dd");
        row("格式", "13705b1ee5299ba051b1a0d7e4b4270d861d0e9205a1728b0a75bc03439411b9");
        row("規格", "9be51c792ae00ed140c9767d00e9c8932d497337bd99fff8c5b5d4598e474a83");
        row("規範", "b08eccc9a076adb55ef517967966a04c9c071e9c6ff1998ba2ccb155ef2c3384");
        row("說明書", "5d4c52e9595fd043073575ad5bb4ed46bbddde686e9612d72b0cdc082728b737");
        row("頂配", "26ac6b36e7ccab4ca953d75b6787ee87fc88967fc155422c1810f25ec07830a9");
    }

    void publishedDefinitionsStand()
    {
        QFETCH(QString, headword);
        QFETCH(QByteArray, digest);
        const auto line = std::find_if(m_lines.cbegin(), m_lines.cend(), [&](const QString &entry) {
            // The space ends the headword: 格式 must not match an entry such as 格式化.
            return entry.startsWith(headword + u' ');
        });
        QVERIFY2(line != m_lines.cend(), qPrintable(headword));
        // The hash covers the UTF-8 bytes of the line without its newline, and toHex() writes
        // lower-case digits, so the table's digests must be lower case too.
        QCOMPARE(QCryptographicHash::hash(line->toUtf8(), QCryptographicHash::Sha256).toHex(), digest);
    }
};

KIVORA_REGISTER_TEST(DictionaryTextTest)
#include "DictionaryTextTest.moc"
