#pragma once

#include "KivoraCore/Activity/ActivityFilter.h"
#include "KivoraCore/Activity/ActivityLog.h"
#include "KivoraCore/Activity/ActivitySubject.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMetaType>
#include <QTemporaryDir>

Q_DECLARE_METATYPE(kivora::ActivityFilter)
Q_DECLARE_METATYPE(kivora::ActivitySubject)

namespace kivora::test {

/// JSON text written with single quotes, which read more easily inside C++ strings.
inline QByteArray json(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

/// A page-view entry of a child, as the learning window writes it.
inline ActivityLog::Entry pageEntry(const QString &detail)
{
    return {.date = Date::fromUnixSeconds(1710059400),
            .actor = QStringLiteral("小明"),
            .action = QStringLiteral("使用模块"),
            .detail = detail,
            .module = ActivityModule::typing};
}

/// The file's bytes split at line feeds; the piece after the last line feed comes last
/// (empty when the file ends with one).
inline QList<QByteArray> piecesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().split('\n');
}

/// A journal file of the test's own, in a fresh temporary folder, written byte by byte.
class JournalFile {
public:
    QString path() const { return m_folder.filePath(QStringLiteral("activity.jsonl")); }
    ActivityLog log() const { return ActivityLog(path(), ActivityLog::AppendOnlyFlag::off); }
    /// Replaces the file's bytes.
    bool write(const QByteArray &bytes) const
    {
        QFile file(path());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

private:
    QTemporaryDir m_folder;
};

} // namespace kivora::test
