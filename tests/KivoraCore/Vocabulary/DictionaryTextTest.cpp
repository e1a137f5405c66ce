// The dictionary text is others' work under its licence: its definitions stand as they were
// published, even where our own code would word things differently.
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QSet>
#include <QTest>

class DictionaryTextTest : public QObject {
    Q_OBJECT

private:
    QSet<QString> m_lines;

private slots:
    void initTestCase()
    {
        QFile text(qEnvironmentVariable("KIVORA_TEST_SOURCE_DIR") + QStringLiteral("/resources/Dictionary/cedict.txt"));
        QVERIFY(text.open(QIODevice::ReadOnly | QIODevice::Text));
        for (const QString &line : QString::fromUtf8(text.readAll()).split(u'\n'))
            m_lines.insert(line);
    }

    void publishedDefinitionsStand_data()
    {
        QTest::addColumn<QString>("line");
        const auto row = [](const char *headword, const char *line) { QTest::newRow(headword) << QString::fromUtf8(line); };
        row("包工", "包工 包工 [bao1 gong1] /to undertake to perform work within a time limit and according to "
                  "specifications/to contract for a job/contractor/");
        row("型號", "型號 型号 [xing2 hao4] /model (particular version of a manufactured article)/type (product "
                  "specification in terms of color, size etc)/");
        row("技術規範", "技術規範 技术规范 [ji4 shu4 gui1 fan4] /technical specification/");
        row("格式", "格式 格式 [ge2 shi4] /form/specification/format/");
        row("規格", "規格 规格 [gui1 ge2] /standard/norm/specification/");
        row("規範", "規範 规范 [gui1 fan4] /norm/standard/specification/regulation/rule/within the rules/to fix "
                  "rules/to regulate/to specify/");
        row("說明書", "說明書 说明书 [shuo1 ming2 shu1] /(technical) manual/(book of) directions/synopsis (of a "
                    "play or film)/specification (patent)/");
        row("頂配", "頂配 顶配 [ding3 pei4] /highest level of specification (for a product)/");
    }

    void publishedDefinitionsStand()
    {
        QFETCH(QString, line);
        QVERIFY2(m_lines.contains(line), qPrintable(line));
    }
};

KIVORA_REGISTER_TEST(DictionaryTextTest)
#include "DictionaryTextTest.moc"
