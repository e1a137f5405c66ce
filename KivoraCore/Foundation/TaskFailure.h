#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace kivora {

/// Waits for `work`; the text of the error it threw, or nothing when it succeeded. For
/// callers that show the failure to the person rather than pass it on.
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<> work);

} // namespace kivora
