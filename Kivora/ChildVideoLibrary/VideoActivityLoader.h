#pragma once

#include "KivoraCore/Activity/ActivityRecord.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

#include <optional>

namespace kivora {

class MacActivityLog;

/// The video-watching entries of one child, read from the activity journal for the watch
/// history and the recent pages of allowed sites. Reads when the child is set and again
/// whenever the journal's video revision moves; a reading overtaken by a newer one, or
/// answering after the child changed, changes nothing. A failed reading keeps the entries of
/// the last good one and sets `error`. GUI thread.
class VideoActivityLoader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The child, as UUID text; an empty or unreadable text reads nothing.
    Q_PROPERTY(QString profileID READ profileID WRITE setProfileID NOTIFY profileChanged)
    /// The entries were read successfully at least once.
    Q_PROPERTY(bool loaded READ loaded NOTIFY recordsChanged)
    /// "观看历史读取失败：…" after a failed reading; empty otherwise.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    /// Reads the program's journal.
    explicit VideoActivityLoader(QObject *parent = nullptr);
    explicit VideoActivityLoader(MacActivityLog &log, QObject *parent = nullptr);

    QString profileID() const { return m_profile; }
    void setProfileID(const QString &profile);
    bool loaded() const { return m_records.has_value(); }
    QString error() const { return m_error; }
    /// The last entries read, newest first; none before the first good reading.
    const std::optional<QList<ActivityRecord>> &records() const { return m_records; }

    /// Reads again; a reading still running is dropped.
    void reload();

signals:
    void profileChanged();
    void recordsChanged();
    void errorChanged();
    /// A reading ended, applied or failed.
    void loadFinished();

private:
    QCoro::Task<void> load(QUuid child, int generation);
    void setError(const QString &error);

    QPointer<MacActivityLog> m_log;
    QString m_profile;
    std::optional<QList<ActivityRecord>> m_records;
    QString m_error;
    /// Raised by every reading started; an older reading's answer is dropped.
    int m_generation = 0;
};

} // namespace kivora
