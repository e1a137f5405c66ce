/*
 * Serves a paged list of activity records to a view as a Qt list model. A change of kind filter,
 * subject or date goes through reload() into load(), which builds one request from the current
 * choices and starts a background read. When that read ends, finishLoad() appends its rows, or
 * sets the error text if it failed. At most one read is current: m_watcher points to it, and a
 * result from any other watcher is discarded. The constructor starts no read, so the first page
 * needs a call to reload() or a changed choice.
 */
#include "Kivora/ParentCenter/MacActivityHistory.h"

#include "KivoraCore/Activity/ActivityPageRead.h"
#include "KivoraCore/Activity/JournalReadCancelled.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Foundation/ChineseDateFormat.h"
#include "KivoraCore/Session/ChildSession.h"

#include <QTimeZone>

#include <exception>

namespace kivora {

namespace {

/// The subjects before the children's.
constexpr int fixedSubjects = 2;

/// The calendar day of `date` in the local time zone.
std::optional<DateInterval> dayAround(const QDateTime &date)
{
    // Both ends are taken as local midnights and the length is measured between them, because a
    // day with a clock change is not 86400 seconds long: a 23-hour day gives 82800.
    const QDateTime start = date.toLocalTime().date().startOfDay();
    const QDateTime end = date.toLocalTime().date().addDays(1).startOfDay();
    if (!start.isValid() || !end.isValid())
        return std::nullopt;
    return DateInterval{Date::fromDateTime(start), double(start.secsTo(end))};
}

QString titleOf(const ActivityRecord &record)
{
    return record.video() ? record.video()->title : record.action();
}

QString timeOf(const ActivityRecord &record)
{
    if (!record.date())
        return QStringLiteral("时间未知");
    return chineseFormatted(*record.date(), DateStyle::Abbreviated, TimeStyle::Standard, QTimeZone::systemTimeZone());
}

QString kindLineOf(const ActivityRecord &record)
{
    return record.module.category().rawValue() + QStringLiteral(" · ") + record.module.title();
}

QString actorLineOf(const ActivityRecord &record)
{
    // A video's activity title takes the place of the record's own detail; when the chosen text is
    // empty, the separator is left out too.
    const QString second = record.video() ? record.video()->activityTitle() : record.detail();
    return second.isEmpty() ? record.actor() : record.actor() + QStringLiteral(" · ") + second;
}

} // namespace

MacActivityHistory::MacActivityHistory(QObject *parent)
    : MacActivityHistory(MacActivityLog::shared(), ChildSession::shared(), parent)
{
}

MacActivityHistory::MacActivityHistory(MacActivityLog &log, ChildSession &session, QObject *parent)
    : QAbstractListModel(parent)
    , m_log(log)
    , m_session(session)
{
    connect(&m_log, &MacActivityLog::problemChanged, this, &MacActivityHistory::problemChanged);
    connect(&m_log, &MacActivityLog::syncProblemChanged, this, &MacActivityHistory::syncProblemChanged);
    connect(&m_session, &ChildSession::profilesChanged, this, &MacActivityHistory::subjectLabelsChanged);
    connect(&m_filterPickers, &ActivityFilterPickers::filterChanged, this, &MacActivityHistory::reload);
}

MacActivityHistory::~MacActivityHistory()
{
    cancel();
}

QStringList MacActivityHistory::subjectLabels() const
{
    QStringList labels{QStringLiteral("全部记录"), QStringLiteral("未关联孩子的记录")};
    for (const ChildProfile &profile : m_session.profiles())
        labels.append(profile.name);
    return labels;
}

void MacActivityHistory::setSubjectIndex(int index)
{
    // With two profiles the accepted indexes are 0 to 3; anything else leaves the selection and
    // the list as they are.
    if (index == m_subjectIndex || index < 0 || index >= fixedSubjects + m_session.profiles().size())
        return;
    m_subjectIndex = index;
    emit subjectIndexChanged();
    reload();
}

ActivitySubject MacActivityHistory::subject() const
{
    if (m_subjectIndex == 1)
        return ActivitySubject::device();
    // Undoes the offset of the fixed labels: index 3 gives child 1, the second profile. Index 0
    // gives -2 and falls through to all records, as does an index past the end after the profile
    // list has shrunk.
    const qsizetype child = m_subjectIndex - fixedSubjects;
    if (child >= 0 && child < m_session.profiles().size())
        return ActivitySubject::child(m_session.profiles().at(child).id);
    return ActivitySubject::all();
}

void MacActivityHistory::setAllDates(bool all)
{
    if (all == m_allDates)
        return;
    m_allDates = all;
    emit allDatesChanged();
    reload();
}

void MacActivityHistory::setDate(const QDateTime &date)
{
    if (date == m_date)
        return;
    m_date = date;
    emit dateChanged();
    reload();
}

QString MacActivityHistory::problem() const
{
    return m_log.problemText();
}

QString MacActivityHistory::syncProblem() const
{
    return m_log.syncProblemText();
}

// Rows already shown stay. The stop is only requested, not waited for, and an idle page emits no
// signal.
void MacActivityHistory::cancel()
{
    if (!m_watcher)
        return;
    stopWatcher();
    emit loadingChanged();
}

void MacActivityHistory::load(bool appending)
{
    stopWatcher();
    ActivityPageRequest request{.filter = m_filterPickers.filter(), .limit = pageSize + 1, .subject = subject()};
    // The last row is the oldest one shown, so its id marks where the next page starts. With no
    // rows yet, an appending load reads from the newest entry like a reload.
    if (appending && !m_records.isEmpty())
        request.before = m_records.constLast().id;
    if (!m_allDates)
        request.interval = dayAround(m_date);
    // Emptied before the read starts, so rows of the previous choice never stand under the new
    // one; if the read fails, the list stays empty.
    if (!appending) {
        clearRecords();
        setMore(false);
    }
    setError(std::nullopt);
    // A stop source cannot be reset once stop was requested, so each load needs a new one, or its
    // read would start out cancelled.
    m_stop = std::stop_source();
    try {
        auto *watcher = new QFutureWatcher<QList<ActivityRecord>>(this);
        // Connected before setFuture() so that the finished signal cannot be missed. It arrives
        // through the event loop, hence after m_watcher is set below, even for a read that ends at
        // once.
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] { finishLoad(watcher); });
        watcher->setFuture(readPageInBackground(m_log.openLog(), request, m_stop.get_token()));
        m_watcher = watcher;
    } catch (const std::exception &failure) {
        setError(QString::fromUtf8(failure.what()));
    }
    emit loadingChanged();
}

void MacActivityHistory::finishLoad(QFutureWatcher<QList<ActivityRecord>> *watcher)
{
    watcher->deleteLater();
    if (watcher != m_watcher)
        return; // cancelled or overtaken: changes nothing
    m_watcher = nullptr;
    try {
        // result() rethrows an exception from the background read here. On a failed append the
        // rows and the "more" flag stay unchanged, so loadMore() can be tried again.
        QList<ActivityRecord> records = watcher->result();
        // The request asked for 101 records: 101 means older ones exist, and the extra one is cut
        // off and read again as the first of the next page. Exactly 100 means the end is reached.
        setMore(records.size() > pageSize);
        records.resize(std::min<qsizetype>(records.size(), pageSize));
        appendRecords(records);
    } catch (const JournalReadCancelled &) {
        // Only a load that was replaced is cancelled, and it never gets here.
    } catch (const std::exception &failure) {
        setError(QString::fromUtf8(failure.what()));
    }
    emit loadingChanged();
}

void MacActivityHistory::appendRecords(const QList<ActivityRecord> &records)
{
    // An empty page must return here, since beginInsertRows() needs a last row not before the
    // first. Adding 40 records to 100 announces rows 100 to 139.
    if (records.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(m_records.size()), int(m_records.size() + records.size() - 1));
    m_records.append(records);
    endInsertRows();
    emit countChanged();
}

void MacActivityHistory::clearRecords()
{
    if (m_records.isEmpty())
        return;
    beginResetModel();
    m_records.clear();
    endResetModel();
    emit countChanged();
}

void MacActivityHistory::setMore(bool more)
{
    if (more == m_more)
        return;
    m_more = more;
    emit moreChanged();
}

void MacActivityHistory::setError(const std::optional<QString> &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void MacActivityHistory::stopWatcher()
{
    if (!m_watcher)
        return;
    m_stop.request_stop();
    m_watcher = nullptr; // its finished signal is ignored and deletes it
}

int MacActivityHistory::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children, so a valid parent reports none.
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant MacActivityHistory::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ActivityRecord &record = m_records.at(index.row());
    switch (role) {
    case RecordIDRole:
        return record.id;
    case TitleRole:
    case Qt::DisplayRole:
        return titleOf(record);
    case TimeRole:
        return timeOf(record);
    case KindLineRole:
        return kindLineOf(record);
    case ActorLineRole:
        return actorLineOf(record);
    default:
        return {};
    }
}

QHash<int, QByteArray> MacActivityHistory::roleNames() const
{
    return {{RecordIDRole, "recordID"},
            {TitleRole, "title"},
            {TimeRole, "time"},
            {KindLineRole, "kindLine"},
            {ActorLineRole, "actorLine"}};
}

} // namespace kivora
