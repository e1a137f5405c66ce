#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>

namespace kivora {

/// Waits for `work`; the text of the error it threw, or nothing when it succeeded. For
/// callers that show the failure to the person rather than pass it on.
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<> work);

/// The text of `failure` to show: what the error says, or "未知错误" for anything that is
/// no standard exception.
QString exceptionText(const std::exception_ptr &failure);

/// The problem line of one child (or other named item) that a pass skipped because of
/// `failure`: "<name>：<the failure's text>".
QString problemLine(const QString &name, const std::exception_ptr &failure);

} // namespace kivora
