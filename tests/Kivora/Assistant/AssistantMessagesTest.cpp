// What the child reads at the chat when a question fails: a request that got no answer from
// the service says what to do next; every other failure keeps its own sentence.
#include "Kivora/Assistant/AssistantMessages.h"
#include "KivoraAI/Service/AINetworkFailure.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

namespace {

// Closing advice shared by the three rows where the address or the network may be at fault; it
// follows the sentence that names the error.
const QString checkTheAddress = QStringLiteral("请家长检查 AI 配置的根地址和这台电脑的网络。");

// Packs the failure as an exception_ptr, the form childFailureText takes. The code is also the
// number in the expected sentence: TimeoutError is 4, so that row reads 错误 4.
std::exception_ptr networkFailure(QNetworkReply::NetworkError code)
{
    return std::make_exception_ptr(AINetworkFailure(code));
}

} // namespace

// QTest keeps column values by metatype, so the type has to be declared before addColumn and
// QFETCH can use it. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(std::exception_ptr)

class AssistantMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void aFailedQuestionTellsTheChildWhatToDo_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("shown");
        QTest::newRow("timed out") << networkFailure(QNetworkReply::TimeoutError)
                                   << QStringLiteral("请求超时。（错误 4）请检查网络，稍后再问一次。");
        QTest::newRow("no secure connection") << networkFailure(QNetworkReply::SslHandshakeFailedError)
                                              << QStringLiteral("无法与服务器建立安全连接。（错误 6）") + checkTheAddress;
        QTest::newRow("refused") << networkFailure(QNetworkReply::ConnectionRefusedError)
                                 << QStringLiteral("服务器拒绝了连接。（错误 1）") + checkTheAddress;
        QTest::newRow("no such server") << networkFailure(QNetworkReply::HostNotFoundError)
                                        << QStringLiteral("找不到指定的服务器。（错误 3）") + checkTheAddress;
        QTest::newRow("cut short") << networkFailure(QNetworkReply::RemoteHostClosedError)
                                   << QStringLiteral("服务器中途断开了连接。（错误 2）请稍后再问一次。");
        const AINetworkFailure late = AINetworkFailure::pastDeadline();
        // The expected text is what() itself, so this row checks that the sentence passes through
        // unchanged, with no advice added.
        QTest::newRow("past its deadline") << std::make_exception_ptr(late) << QString::fromUtf8(late.what());
        QTest::newRow("the service's own sentence")
            << std::make_exception_ptr(KivoraError(QStringLiteral("今天的使用次数已用完。")))
            << QStringLiteral("今天的使用次数已用完。");
    }

    void aFailedQuestionTellsTheChildWhatToDo()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, shown);
        // Wrapping the expected text in an optional makes a missing sentence fail the comparison
        // too.
        QCOMPARE(AssistantMessages::childFailureText(failure), std::optional<QString>(shown));
    }

    void aStoppedQuestionShowsNothing()
    {
        // Stopping gives no text at all, nullopt, which differs from an empty sentence.
        QCOMPARE(AssistantMessages::childFailureText(std::make_exception_ptr(OperationCancelled())), std::nullopt);
    }
};

KIVORA_REGISTER_TEST(AssistantMessagesTest)
#include "AssistantMessagesTest.moc"
