#pragma once

#include "KivoraCore/Activity/ActivityFilterPickers.h"
#include "KivoraCore/Activity/ActivityRecord.h"
#include "KivoraCore/Activity/ActivitySubject.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QFutureWatcher>
#include <QList>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <optional>
#include <stop_token>

namespace kivora {

class ChildSession;
class MacActivityLog;

/// The activity-log page of the parent centre: this computer's journal newest first, in
/// pages of 100, narrowed by kind (`filterPickers`), by child (`subjectIndex`) and by day,
/// with the log service's two problem lines. Only reads. GUI thread only; each page is read
/// on the thread pool, and a newer load cancels the running one, whose result is dropped.
///
/// Roles: `recordID`, `title` (bold), `time`, `kindLine` (category · module), `actorLine`.
class MacActivityHistory : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::ActivityFilterPickers *filterPickers READ filterPickers CONSTANT)
    /// "全部记录", "未关联孩子的记录", then one name per child profile.
    Q_PROPERTY(QStringList subjectLabels READ subjectLabels NOTIFY subjectLabelsChanged)
    Q_PROPERTY(int subjectIndex READ subjectIndex WRITE setSubjectIndex NOTIFY subjectIndexChanged)
    Q_PROPERTY(bool allDates READ allDates WRITE setAllDates NOTIFY allDatesChanged)
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool more READ more NOTIFY moreChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    Q_PROPERTY(QString syncProblem READ syncProblem NOTIFY syncProblemChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { RecordIDRole = Qt::UserRole + 1, TitleRole, TimeRole, KindLineRole, ActorLineRole };

    /// Entries shown per page; one more is read to learn whether older ones exist.
    static constexpr int pageSize = 100;

    /// A page over the shared log and session.
    explicit MacActivityHistory(QObject *parent = nullptr);
    /// A page over `log` and `session`, which must outlive it.
    MacActivityHistory(MacActivityLog &log, ChildSession &session, QObject *parent = nullptr);
    ~MacActivityHistory() override;

    ActivityFilterPickers *filterPickers() { return &m_filterPickers; }
    QStringList subjectLabels() const;
    int subjectIndex() const { return m_subjectIndex; }
    void setSubjectIndex(int index);
    /// The subject `subjectIndex` stands for.
    ActivitySubject subject() const;
    bool allDates() const { return m_allDates; }
    void setAllDates(bool all);
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime &date);
    bool loading() const { return m_watcher != nullptr; }
    bool more() const { return m_more; }
    QString error() const { return m_error.value_or(QString()); }
    QString problem() const;
    QString syncProblem() const;
    int count() const { return int(m_records.size()); }
    const QList<ActivityRecord> &records() const { return m_records; }

    /// Reads from the newest entry, replacing the list ("刷新日志", a changed choice).
    Q_INVOKABLE void reload() { load(false); }
    /// Reads the page before the oldest entry shown ("查看更早记录").
    Q_INVOKABLE void loadMore() { load(true); }
    /// Stops the running read; the page leaves the screen.
    Q_INVOKABLE void cancel();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void subjectLabelsChanged();
    void subjectIndexChanged();
    void allDatesChanged();
    void dateChanged();
    void loadingChanged();
    void moreChanged();
    void errorChanged();
    void problemChanged();
    void syncProblemChanged();
    void countChanged();

private:
    void load(bool appending);
    /// Applies the finished read of `watcher` unless a newer load took its place.
    void finishLoad(QFutureWatcher<QList<ActivityRecord>> *watcher);
    void appendRecords(const QList<ActivityRecord> &records);
    void clearRecords();
    void setMore(bool more);
    void setError(const std::optional<QString> &error);
    void stopWatcher();

    MacActivityLog &m_log;
    ChildSession &m_session;
    ActivityFilterPickers m_filterPickers;
    int m_subjectIndex = 0;
    bool m_allDates = true;
    QDateTime m_date = QDateTime::currentDateTime();
    QList<ActivityRecord> m_records;
    bool m_more = false;
    std::optional<QString> m_error;
    QFutureWatcher<QList<ActivityRecord>> *m_watcher = nullptr;
    std::stop_source m_stop;
};

} // namespace kivora
