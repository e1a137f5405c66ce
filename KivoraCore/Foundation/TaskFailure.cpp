#include "KivoraCore/Foundation/TaskFailure.h"

#include <exception>

namespace kivora {

QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<> work)
{
    try {
        co_await std::move(work);
    } catch (const std::exception &error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

QString problemLine(const QString &name, const std::exception_ptr &failure)
{
    QString text = QStringLiteral("未知错误");
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        text = QString::fromUtf8(error.what());
    } catch (...) {
    }
    return name + QStringLiteral("：") + text;
}

} // namespace kivora
