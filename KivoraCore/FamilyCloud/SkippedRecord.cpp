/*
 * Turns a record's failure into a log warning and a displayed line with the same reason.
 */
#include "KivoraCore/FamilyCloud/SkippedRecord.h"

namespace kivora {

QString skippedRecordLine(const QLoggingCategory &category, const QString &what, const QString &recordName,
                          const std::exception &failure)
{
    const QString reason = QString::fromUtf8(failure.what());
    qCWarning(category).noquote() << "A zone record was skipped:" << recordName << reason;
    return skippedRecordText(what, reason);
}

QString skippedRecordText(const QString &what, const QString &reason)
{
    // One arg() call fills both places, so a "%1" inside `what` stays plain text.
    return QStringLiteral("有一条%1无法读取，已跳过：%2").arg(what, reason);
}

} // namespace kivora
