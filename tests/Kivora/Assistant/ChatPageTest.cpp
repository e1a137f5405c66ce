/*
 * Drives AIChatPage directly, with no window, and checks its state against what reached the stub
 * service and what the store holds. The usual path is makePage, setText and send, then a wait
 * until sending() is false; ask bundles these for a question that should succeed. Building a
 * second page over the same bench plays a child who comes back later. Settings are changed through
 * the workspace, and the page is expected to follow them while it is open.
 */
#include "Kivora/Assistant/AIChatPage.h"
#include "KivoraAI/Workspace/AIWorkspace.h"
#include "tests/Kivora/Assistant/AssistantTestBench.h"
#include "tests/support/TestRegistry.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace kivora;
using namespace kivora::test;

namespace {

// Encodes a small picture in memory, so the page receives real image bytes without a file.
QByteArray pngOf(const QColor &colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The text of the last user message the stub received.
QString lastQuestionSent(const AIServiceStub &stub)
{
    // Reads the newest request, so at least one must have arrived before this is called.
    const QJsonArray messages =
        QJsonDocument::fromJson(stub.requests().last().body).object().value(QStringLiteral("messages")).toArray();
    const QJsonValue content = messages.last().toObject().value(QStringLiteral("content"));
    // Content is a plain string for a question of text alone, and an array of typed parts
    // otherwise; the first text part is then the question.
    if (content.isString())
        return content.toString();
    for (const QJsonValue &part : content.toArray()) {
        if (part.toObject().value(QStringLiteral("type")).toString() == QStringLiteral("text"))
            return part.toObject().value(QStringLiteral("text")).toString();
    }
    return QString();
}

} // namespace

// The child's chat page over a real store and the loopback AI service.
class ChatPageTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_bench = std::make_unique<AssistantTestBench>();
        QVERIFY(m_bench->started);
    }

    void cleanup()
    {
        // The page was built on a pointer to the bench's workspace, so it has to go before the
        // bench does.
        m_page.reset();
        m_bench.reset();
    }

    void askingFollowsTheSettings_data()
    {
        QTest::addColumn<bool>("withConnection");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("canAsk");
        QTest::newRow("enabled default") << true << true << true;
        QTest::newRow("switched off") << true << false << false;
        // Without a connection the test skips setUse, so this row covers a workspace whose
        // settings were never touched.
        QTest::newRow("no connection") << false << false << false;
    }

    void askingFollowsTheSettings()
    {
        QFETCH(bool, withConnection);
        QFETCH(bool, enabled);
        QFETCH(bool, canAsk);
        if (withConnection) {
            m_bench->addStub();
            m_bench->workspace().setUse(enabled, 200);
        }
        // Made after the settings are in place, so canAsk is judged from the page's first load and
        // not from a later change.
        makePage();
        QCOMPARE(m_page->canAsk(), canAsk);
        // A new conversation never carries a notice: the empty state speaks instead.
        QCOMPARE(m_page->notice(), QString());
    }

    void questionIsSentRedactedAndTheConversationOpens()
    {
        m_bench->addStub();
        makePage();
        m_page->setText(QStringLiteral("我是乐乐，这道题怎么做？"));
        m_page->send();
        // send returns while the request is under way; the reply needs the event loop, which the
        // next line runs.
        QVERIFY(m_page->sending());
        QTRY_VERIFY(!m_page->sending());
        QCOMPARE(m_page->problem(), QString());
        // makePage gives the nickname 乐乐. The service sees 小明 in its place, with the rest of the
        // question unchanged.
        QCOMPARE(lastQuestionSent(m_bench->stub), QStringLiteral("我是小明，这道题怎么做？"));
        QVERIFY(m_page->hasCurrent());
        QCOMPARE(m_page->threads().size(), 1);
        // The question and its reply are stored as two turns, in that order.
        QCOMPARE(m_page->turns().size(), 2);
        QCOMPARE(m_page->turns().at(0).role, QStringLiteral("user"));
        QCOMPARE(m_page->turns().at(1).text, QStringLiteral("先读题，再想一想。"));
        QCOMPARE(m_page->text(), QString());
        QCOMPARE(m_page->turnRows().at(0).toMap().value(QStringLiteral("fromChild")).toBool(), true);
    }

    void theDailyLimitRefusesTheSecondQuestion()
    {
        m_bench->addStub(1);
        makePage();
        ask(QStringLiteral("第一个问题"));
        m_page->setText(QStringLiteral("第二个问题"));
        m_page->send();
        QTRY_VERIFY(!m_page->sending());
        QCOMPARE(m_page->problem(), QStringLiteral("今天的使用次数已用完。"));
        // A refused question stays in the field, so the child need not type it again.
        QCOMPARE(m_page->text(), QStringLiteral("第二个问题"));
        // Still one request: the second question was refused before it reached the network.
        QCOMPARE(m_bench->stub.requests().size(), 1);
    }

    void stopKeepsTheQuestionAndDropsTheLateReply()
    {
        m_bench->addStub();
        makePage();
        // The stub now accepts requests without answering, which holds the question open until the
        // test ends it.
        m_bench->answerNever();
        m_page->setText(QStringLiteral("慢慢回答"));
        m_page->send();
        // Waits for the request to arrive, so that stop interrupts a question truly under way.
        QTRY_COMPARE(m_bench->stub.requests().size(), 1);
        m_page->stop();
        // stop takes effect at once, with no turn of the event loop. The text remains, no problem
        // is shown, and an unanswered question opens no conversation.
        QVERIFY(!m_page->sending());
        QCOMPARE(m_page->text(), QStringLiteral("慢慢回答"));
        QCOMPARE(m_page->problem(), QString());
        QVERIFY(!m_page->hasCurrent());
    }

    void removingTheConnectionMidQuestionEndsItCleanly()
    {
        const AIConnection connection = m_bench->addStub();
        makePage();
        m_bench->answerNever();
        m_page->setText(QStringLiteral("还在路上的问题"));
        m_page->send();
        QTRY_COMPARE(m_bench->stub.requests().size(), 1);
        // Removal ends the question inside this call. Unlike stop, it also empties the field,
        // since there is no longer a service to ask.
        m_bench->workspace().removeConnection(connection.id);
        QVERIFY(!m_page->sending());
        QVERIFY(!m_page->hasCurrent());
        QCOMPARE(m_page->problem(), QString());
        QCOMPARE(m_page->text(), QString());
        QVERIFY(!m_page->canAsk());
    }

    void anEarlierServiceLeavesItsConversationReadOnly()
    {
        m_bench->addStub();
        makePage();
        ask(QStringLiteral("旧服务的问题"));
        m_bench->addStub(200, 0, QStringLiteral("second"));
        // The connection just added is the last profile. Making it the default closes the
        // conversation held with the first one.
        m_bench->workspace().setDefault(m_bench->workspace().settings().profiles.last().id);
        QVERIFY(!m_page->hasCurrent());
        QVERIFY(m_page->canAsk());
        // The old conversation is still in the list and can be read, but asking in it is closed
        // because it belongs to the earlier service.
        m_page->openAt(0);
        QVERIFY(m_page->hasCurrent());
        QVERIFY(!m_page->canAsk());
        QCOMPARE(m_page->notice(), QStringLiteral("默认服务已更换。可查看这段历史，或新建对话继续提问。"));
        m_bench->workspace().setUse(false, 200);
        // Two reasons now close asking; the one about AI being switched off is the one shown.
        QCOMPARE(m_page->notice(), QStringLiteral("请家长启用 AI 后再提问。"));
        // A new page opens nothing of the earlier service.
        makePage();
        QVERIFY(!m_page->hasCurrent());
        QCOMPARE(m_page->threads().size(), 1);
    }

    void aReturningChildFindsTheLatestConversation()
    {
        m_bench->addStub();
        makePage();
        ask(QStringLiteral("第一段"));
        // An index of -1 leaves the open conversation, so the next question starts a second one.
        m_page->openAt(-1);
        ask(QStringLiteral("第二段"));
        // The new page opens a conversation by itself: of the two stored, the later one.
        makePage();
        QVERIFY(m_page->hasCurrent());
        QCOMPARE(m_page->turns().first().text, QStringLiteral("第二段"));
    }

    void deletingTheOpenConversation()
    {
        m_bench->addStub();
        makePage();
        ask(QStringLiteral("要删掉的"));
        m_page->deleteCurrent();
        QVERIFY(!m_page->hasCurrent());
        QVERIFY(m_page->threads().isEmpty());
        // Counts the rows in the store, since an empty list on the page would not prove that the
        // turns were deleted.
        QCOMPARE(m_bench->fixture->sql(QStringLiteral("SELECT COUNT(*) FROM turn")), QStringLiteral("0"));
    }

    void picturesAreLimitedToFour()
    {
        m_bench->addStub();
        makePage();
        m_page->addImages({pngOf(Qt::red), pngOf(Qt::green), pngOf(Qt::blue)});
        QCOMPARE(m_page->imageCount(), 3);
        try {
            // Three are held and two more would make five, over the limit of four.
            m_page->addImages({pngOf(Qt::red), pngOf(Qt::red)});
            QFAIL("five pictures were accepted");
        } catch (const std::exception &failure) {
            QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("每次最多可添加 4 张图片。"));
        }
        // The call is all or nothing: one of the two would have fitted, but neither was added.
        QCOMPARE(m_page->imageCount(), 3);
        // After index 1 is removed, the third picture must move down from index 2 to 1 with its
        // bytes unchanged.
        const QByteArray third = m_page->images().at(2);
        m_page->removePicture(1);
        QCOMPARE(m_page->imageCount(), 2);
        QCOMPARE(m_page->images().at(1), third);
    }

    void pastingTakesOnlyPictures()
    {
        m_bench->addStub();
        makePage();
        QMimeData text;
        text.setText(QStringLiteral("只是文字"));
        m_page->paste(&text);
        QCOMPARE(m_page->problem(), QStringLiteral("剪贴板里没有可用的图片。"));
        QMimeData picture;
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        picture.setImageData(image);
        m_page->paste(&picture);
        QCOMPARE(m_page->imageCount(), 1);
        // A paste that works also clears the message left by the failed one.
        QCOMPARE(m_page->problem(), QString());
        // FF D8 opens a JPEG, so the pasted raw image has been encoded by the time the page holds
        // it.
        QVERIFY(m_page->images().first().startsWith("\xFF\xD8"));
    }

    void picturesAreIgnoredWhileAskingIsClosed()
    {
        m_bench->addStub();
        m_bench->workspace().setUse(false, 200);
        makePage();
        // While asking is closed, pictures are dropped quietly, with no exception and no message.
        m_page->addImages({pngOf(Qt::red)});
        QCOMPARE(m_page->imageCount(), 0);
        QCOMPARE(m_page->problem(), QString());
    }

    void oneUnreadableFileAddsNoneOfTheChoice()
    {
        m_bench->addStub();
        makePage();
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.png"));
        QFile file(good);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pngOf(Qt::red));
        file.close();
        // The readable file comes first and gone.png was never created. A count of zero shows that
        // nothing is added until the whole choice has been read.
        m_page->importFiles({QUrl::fromLocalFile(good), QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.png")))});
        QCOMPARE(m_page->imageCount(), 0);
        QVERIFY(m_page->problem().startsWith(QStringLiteral("无法读取所选文件")));
        // The same file chosen twice counts as two pictures; duplicates are not merged.
        m_page->importFiles({QUrl::fromLocalFile(good), QUrl::fromLocalFile(good)});
        QCOMPARE(m_page->imageCount(), 2);
        QCOMPARE(m_page->problem(), QString());
        // Two held and three chosen make five. Here the limit appears as the page's problem, where
        // addImages throws.
        m_page->importFiles({QUrl::fromLocalFile(good), QUrl::fromLocalFile(good), QUrl::fromLocalFile(good)});
        QCOMPARE(m_page->problem(), QStringLiteral("每次最多可添加 4 张图片。"));
        QCOMPARE(m_page->imageCount(), 2);
    }

    void aChildSignedOutWhenTheReplyIsStoredSeesNothingMore()
    {
        m_bench->addStub();
        makePage();
        // Asked by the page, by the workspace at the start and with the reply, then by the
        // page once the reply is stored: the child has gone by then.
        int asked = 0;
        // The child counts as signed in for calls 1 to 3 and as gone from call 4. Adding or
        // dropping a check along the way shifts which step sees the change and fails the count
        // below.
        m_page->setActive([&asked] { return ++asked < 4; });
        m_page->setText(QStringLiteral("问题"));
        m_page->send();
        QTRY_VERIFY(!m_page->sending());
        QCOMPARE(asked, 4);
        QVERIFY(!m_page->hasCurrent());
        QCOMPARE(m_page->text(), QStringLiteral("问题"));
        QCOMPARE(m_page->problem(), QString());
        // The question and reply are in the store even though the page shows neither.
        QCOMPARE(m_bench->fixture->sql(QStringLiteral("SELECT COUNT(*) FROM turn")), QStringLiteral("2"));
    }

    void aSignedOutChildCannotSend()
    {
        m_bench->addStub();
        makePage();
        m_page->setActive([] { return false; });
        m_page->setText(QStringLiteral("问题"));
        m_page->send();
        // The refusal comes within send itself, so no wait is needed before looking at the
        // requests.
        QVERIFY(!m_page->sending());
        QVERIFY(m_bench->stub.requests().isEmpty());
    }

private:
    // Drops any earlier page first, so two never listen to the workspace together. The child's id
    // and nickname are set before loadThreads, which looks up the conversations.
    void makePage()
    {
        m_page.reset();
        m_page = std::make_unique<AIChatPage>(&m_bench->workspace());
        m_page->setProfileIDText(uuidText(assistantChild));
        m_page->setNickname(QStringLiteral("乐乐"));
        m_page->loadThreads();
    }

    // For questions meant to succeed: it waits for the reply and requires that no problem is
    // shown. Tests that expect a refusal call send themselves.
    void ask(const QString &text)
    {
        m_page->setText(text);
        m_page->send();
        QTRY_VERIFY(!m_page->sending());
        QCOMPARE(m_page->problem(), QString());
    }

    // Declared before the page, so that even without cleanup the page is destroyed first.
    std::unique_ptr<AssistantTestBench> m_bench;
    std::unique_ptr<AIChatPage> m_page;
};

KIVORA_REGISTER_TEST(ChatPageTest)
#include "ChatPageTest.moc"
