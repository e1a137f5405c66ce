/*
 * Runs the weekly report from the brief to the store: a workspace sends the child's statistics
 * over HTTPS to a loopback stub, and the tests read back the request body, the stored report and
 * the usage rows. The stub and the network manager live as long as the test object, while each
 * test gets a new fixture and so an empty store. The stub's certificates must be made and trusted
 * before the first request goes out.
 */
#include "KivoraAI/Service/AISession.h"
#include "KivoraAI/Workspace/AIWorkspace.h"
#include "KivoraCore/Training/StudyBrief.h"
#include "tests/KivoraAI/Support/AIServiceStub.h"
#include "tests/KivoraAI/Support/AIWorkspaceFixture.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

const QUuid reportChild = QUuid::createUuid();

// Without `vocabulary` the two vocabulary counts stay unset, and the request is expected to carry
// them as 0. The stars and the work's title are filled in so that a test can see they stay out of
// the statistics sent.
StudyBrief reportBrief(bool vocabulary)
{
    StudyBrief brief;
    brief.activeDays = 4;
    brief.learningSeconds = 5400;
    brief.learningStars = 9;
    brief.works = QStringList{QStringLiteral("小王子")};
    if (vocabulary) {
        brief.vocabularyLearned = 12;
        brief.vocabularyReviewed = 30;
    }
    return brief;
}

// An empty result means the report succeeded, since failureOf gives the message of what was
// thrown.
QString reportFailure(AIWorkspace &workspace, const StudyBrief &brief = reportBrief(true))
{
    return failureOf(workspace.weeklyReport(reportChild, 4, brief));
}

} // namespace

class AIWeeklyReportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_stub.startTrusted(&error), qPrintable(error));
    }

    void init()
    {
        // The stub outlives the tests, so requests of the one before would otherwise show up in
        // first().
        m_stub.clearRequests();
        m_fixture = std::make_unique<AIWorkspaceFixture>(AISession::transport(m_manager));
    }

    void cleanup() { m_fixture.reset(); }

    void reportIsAskedCheckedAndStored()
    {
        QCOMPARE(reportFailure(*m_fixture->workspace), QStringLiteral("请先添加配置。"));
        m_fixture->addEnabled(testConnection(m_stub.address("/v1"), ProviderFormat::messages), "sk-parent");
        // 600 characters come back and 350 are kept: a reply of this length is shortened, not
        // refused.
        m_stub.answer = [](const AIStubRequest &) {
            return AIStubAnswer{200, AIServiceStub::messagesReply(QString(600, u'好')), {}, {}};
        };
        const WeeklyReport report = awaited(m_fixture->workspace->weeklyReport(reportChild, 4, reportBrief(false)));
        QCOMPARE(report.text, QString(350, u'好'));
        QCOMPARE(m_fixture->workspace->store().report(reportChild), report);
        const QJsonObject body = QJsonDocument::fromJson(m_stub.requests().first().body).object();
        QCOMPARE(body.value("system").toString(),
                 QStringLiteral("用约200字中文为家长概括孩子本周学习，根据统计给两条陪练建议。数据不足时如实说明。"));
        QCOMPARE(body.value("max_tokens").toInt(), 1200);
        const QJsonArray messages = body.value("messages").toArray();
        QCOMPARE(messages.size(), 1);
        const QJsonObject statistics = QJsonDocument::fromJson(messages[0].toObject().value("content").toString().toUtf8()).object();
        QCOMPARE(statistics, (QJsonObject{{"grade", 4}, {"activeDays", 4}, {"learningSeconds", 5400},
                                          {"vocabularyLearned", 0}, {"vocabularyReviewed", 0}}));
        // One row for two calls: the one without a connection stopped before anything was counted.
        QCOMPARE(m_fixture->sql("SELECT COUNT(*) FROM usage"), QStringLiteral("1"));
    }

    void rejectedReplies_data()
    {
        QTest::addColumn<QString>("reply");
        // Unlike the 600 characters that are cut, 1001 make the whole reply fail.
        QTest::newRow("over 1000 characters") << QString(1001, u'好');
        QTest::newRow("phone-like number") << QStringLiteral("编号 1234567890 的孩子");
        QTest::newRow("blocked term") << QStringLiteral("请扫二维码");
    }

    void rejectedReplies()
    {
        QFETCH(QString, reply);
        m_fixture->addEnabled(testConnection(m_stub.address("/v1"), ProviderFormat::chat), "sk-parent");
        // An earlier report is in place to show that a rejected reply does not overwrite it.
        m_fixture->workspace->store().saveReport(reportChild, {QStringLiteral("上周"), Date(5)});
        m_stub.answer = [reply](const AIStubRequest &) { return AIStubAnswer{200, AIServiceStub::chatReply(reply), {}, {}}; };
        QCOMPARE(reportFailure(*m_fixture->workspace), QStringLiteral("本次周报未通过内容检查。"));
        QCOMPARE(m_fixture->workspace->store().report(reportChild)->text, QStringLiteral("上周"));
        // The rejected reply still counts as a use, because the service did answer.
        QCOMPARE(m_fixture->sql("SELECT COUNT(*) FROM usage"), QStringLiteral("1"));
    }

    void requestPathRules()
    {
        m_fixture->addEnabled(testConnection(m_stub.address("/v1"), ProviderFormat::chat), "sk-parent", 1);
        m_stub.answer = [](const AIStubRequest &) { return AIStubAnswer{200, AIServiceStub::chatReply("本周很好。"), {}, {}}; };
        QCOMPARE(reportFailure(*m_fixture->workspace), QString());
        QCOMPARE(reportFailure(*m_fixture->workspace), QStringLiteral("今天的使用次数已用完。"));
        // Today's single use is already spent, so the sentence below also shows that the enabled
        // check comes before the daily limit.
        m_fixture->workspace->setUse(false, 1);
        QCOMPARE(reportFailure(*m_fixture->workspace), QStringLiteral("请家长先启用当前配置，再开始新对话。"));
    }

private:
    AIServiceStub m_stub;
    // Declared before m_fixture, whose transport is built from it, so the manager is destroyed
    // after the fixture.
    std::shared_ptr<QNetworkAccessManager> m_manager = AISession::makeManager();
    std::unique_ptr<AIWorkspaceFixture> m_fixture;
};

KIVORA_REGISTER_TEST(AIWeeklyReportTest)
#include "AIWeeklyReportTest.moc"
