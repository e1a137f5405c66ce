#include "Kivora/Assistant/AssistantMessages.h"

#include "KivoraCore/Foundation/OperationCancelled.h"

namespace kivora::AssistantMessages {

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

} // namespace kivora::AssistantMessages
