/*
 * Turns exceptions into text by throwing them again and catching by type.
 */
#include "KivoraCore/Foundation/TaskFailure.h"

#include <exception>

namespace kivora {

// Only standard exceptions become text; anything else thrown by `work` passes on to whoever awaits
// this task.
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<> work)
{
    try {
        co_await std::move(work);
    } catch (const std::exception &error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

// `failure` must hold an exception, since rethrowing a null pointer is undefined.
QString exceptionText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

QString problemLine(const QString &name, const std::exception_ptr &failure)
{
    return name + QStringLiteral("：") + exceptionText(failure);
}

} // namespace kivora
