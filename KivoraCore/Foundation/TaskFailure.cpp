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

} // namespace kivora
