#pragma once

#include <QLoggingCategory>
#include <QString>

#include <exception>

namespace kivora {

/// The report of one zone record a reader leaves out because it does not decode or breaks a
/// bound: logs the record's name and the reason once in `category` and returns the line shown
/// among the pass's problems, "有一条<what>无法读取，已跳过：<reason>" (`what` names the
/// record's kind for the family, "家人消息" for instance). Callers move past the record so
/// that it is neither read nor reported again.
QString skippedRecordLine(const QLoggingCategory &category, const QString &what, const QString &recordName,
                          const std::exception &failure);
/// The same line without the log, for a record that is shown again while it stays unreadable.
QString skippedRecordText(const QString &what, const QString &reason);

} // namespace kivora
