/*
 * Turns a caught exception into the sentence a page shows, with advice added for a child when the
 * network failed.
 */
#include "Kivora/Assistant/AssistantMessages.h"

#include "KivoraAI/Service/AINetworkFailure.h"
#include "KivoraCore/Foundation/OperationCancelled.h"

namespace kivora::AssistantMessages {

// `failure` must hold an exception, since rethrowing a null pointer is undefined. No text means a
// cancellation, which is not shown as a problem.
std::optional<QString> failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OperationCancelled &) {
        return std::nullopt;
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("发生未知错误。");
    }
}

std::optional<QString> childFailureText(const std::exception_ptr &failure)
{
    const std::optional<QString> text = failureText(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const AINetworkFailure &network) {
        // Past its deadline the sentence already says to try later.
        if (network.passedDeadline())
            return text;
        // Tested before the timeout, so a failure matching both gets the advice for parents.
        if (network.neverReachedService())
            return *text + QStringLiteral("请家长检查 AI 配置的根地址和这台电脑的网络。");
        if (network.code() == QNetworkReply::TimeoutError)
            return *text + QStringLiteral("请检查网络，稍后再问一次。");
        return *text + QStringLiteral("请稍后再问一次。");
    } catch (...) {
        // Other failures keep their plain sentence, and a cancellation still gives none.
        return text;
    }
}

} // namespace kivora::AssistantMessages
