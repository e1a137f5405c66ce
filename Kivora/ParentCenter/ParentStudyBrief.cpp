/*
 * Loads one child's study report asynchronously and turns it into texts, lists and chart values
 * for QML. A change of profile, a manual refresh or the passing of midnight leads to refresh(),
 * which starts the read; finishLoad() then stores the report and announces it. The getters compute
 * their values from that stored report on each call and return empty values or defaults while
 * there is none. The trend getters share visibleTrendDays(), so chart, axis marks and rows cover
 * the same days.
 */
#include "Kivora/ParentCenter/ParentStudyBrief.h"

#include "Kivora/ParentCenter/ProfileIDText.h"
#include "KivoraCore/Foundation/ChineseDateFormat.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <exception>

namespace kivora {

namespace {

/// Seconds as hours:minutes:seconds, "0:16:40".
QString clockDuration(qint64 seconds)
{
    // Hours are neither padded nor wrapped at a day: 90061 seconds give 25, 1 and 1, so
    // "25:01:01".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Correct characters per minute: 150 correct in 90 seconds give 100. A day without recorded time
// counts as 0 instead of dividing by zero.
double speedOf(const TypingDay &day)
{
    return day.seconds > 0 ? double(day.correct) * 60 / day.seconds : 0;
}

// A fraction from the day's counts, 47 of 50 being 0.94; callers multiply by 100 for percent. No
// attempts give 0.
double accuracyOf(const TypingDay &day)
{
    return day.attempts >= 1 ? double(day.correct) / double(day.attempts) : 0;
}

QVariantMap tile(const QString &title, const QString &value)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("value"), value}};
}

} // namespace

ParentStudyBrief::ParentStudyBrief(QObject *parent) : ParentStudyBrief(ChildSession::shared(), parent) {}

ParentStudyBrief::ParentStudyBrief(ChildSession &session, QObject *parent) : QObject(parent), m_session(session)
{
    // Single shot, because the wait differs from day to day; the timeout handler arms the timer
    // again for the next midnight.
    m_dayChange.setSingleShot(true);
    connect(&m_dayChange, &QTimer::timeout, this, [this] {
        refresh();
        scheduleDayChange();
    });
    scheduleDayChange();
}

void ParentStudyBrief::scheduleDayChange()
{
    const QDateTime now = QDateTime::currentDateTime();
    // startOfDay() asks the calendar instead of adding 24 hours, so days shortened or lengthened
    // by a clock change still end at the right moment.
    const QDateTime midnight = now.date().addDays(1).startOfDay();
    // The floor of one second keeps a timer that fires just before midnight from restarting in a
    // tight loop. A day is about 86,400,000 ms, which fits an int.
    m_dayChange.start(int(std::max<qint64>(now.msecsTo(midnight), 1000)));
}

QString ParentStudyBrief::profileIDText() const
{
    return ProfileIDText::of(m_profileID);
}

void ParentStudyBrief::setProfileIDText(const QString &id)
{
    // Malformed text parses to the null id, for which refresh() starts no read. Comparing ids
    // instead of texts makes a difference in letter case no change.
    const QUuid profileID(id);
    if (profileID == m_profileID)
        return;
    m_profileID = profileID;
    emit profileChanged();
    refresh();
}

QString ParentStudyBrief::title() const
{
    const std::optional<ChildProfile> child = ProfileIDText::find(m_session.profiles(), m_profileID);
    return (child ? child->name : QString()) + QStringLiteral("的一周学习简报");
}

void ParentStudyBrief::setError(const std::optional<QString> &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void ParentStudyBrief::refresh()
{
    // Disconnecting first means an overtaken read cannot reach finishLoad(), which for that reason
    // does not check whether its watcher is the current one.
    if (m_watcher) {
        m_watcher->disconnect(this);
        m_watcher->deleteLater();
        m_watcher = nullptr;
    }
    setError(std::nullopt);
    if (m_profileID.isNull())
        return;
    try {
        // A missing catalog is thrown so that it ends in the same handler as a failure to open the
        // store or start the read.
        ChildProfiles *catalog = m_session.catalog();
        if (!catalog)
            throw PairingFailure(QStringLiteral("无法打开孩子档案。"));
        const std::shared_ptr<TrainingStore> store = catalog->store(m_profileID);
        auto *watcher = new QFutureWatcher<ParentStudyReport>(this);
        // The store stays open until its read has finished.
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, store] { finishLoad(watcher); });
        watcher->setFuture(store->parentStudyReport(Date::now()));
        m_watcher = watcher;
    } catch (const std::exception &failure) {
        setError(QString::fromUtf8(failure.what()));
    }
}

void ParentStudyBrief::finishLoad(QFutureWatcher<ParentStudyReport> *watcher)
{
    // Cleared before the result is taken, so a later refresh() does not touch a watcher already
    // due for deletion. deleteLater() leaves the object usable for the rest of this call.
    m_watcher = nullptr;
    watcher->deleteLater();
    try {
        // result() rethrows an exception from the worker; the assignment and both signals are then
        // skipped. The trend needs its own signal because its properties also depend on the
        // extended switch.
        m_report = watcher->result();
        emit reportChanged();
        emit trendChanged();
    } catch (const std::exception &failure) {
        setError(QString::fromUtf8(failure.what()));
    }
}

QString ParentStudyBrief::period() const
{
    if (!m_report)
        return {};
    // Dates are written in the report's time zone, not the computer's, so the period's ends do not
    // slip to a neighbouring day.
    const auto day = [this](Date date) {
        return chineseFormatted(date, DateStyle::Abbreviated, TimeStyle::Omitted, m_report->timeZone);
    };
    return day(m_report->brief.start) + QStringLiteral(" – ") + day(m_report->brief.end);
}

QVariantList ParentStudyBrief::tiles() const
{
    if (!m_report)
        return {};
    const StudyBrief &brief = m_report->brief;
    return {tile(QStringLiteral("学习天数"), QString::number(brief.activeDays) + QStringLiteral(" 天")),
            tile(QStringLiteral("练习时长"), clockDuration(brief.learningSeconds)),
            tile(QStringLiteral("学习所得心愿券"), QString::number(brief.learningStars) + QStringLiteral(" 张")),
            tile(QStringLiteral("奖励观看时长"), clockDuration(brief.watched))};
}

QString ParentStudyBrief::vocabularyLine() const
{
    if (!m_report)
        return {};
    // A count the report does not have is shown as 0.
    return QStringLiteral("新学 %1 词 · 隔日巩固 %2 词")
        .arg(m_report->brief.vocabularyLearned.value_or(0))
        .arg(m_report->brief.vocabularyReviewed.value_or(0));
}

QStringList ParentStudyBrief::works() const
{
    return m_report ? m_report->brief.works : QStringList();
}

void ParentStudyBrief::setExtendedTrend(bool extended)
{
    if (extended == m_extendedTrend)
        return;
    m_extendedTrend = extended;
    emit trendChanged();
}

QList<TypingDay> ParentStudyBrief::visibleTrendDays() const
{
    if (!m_report)
        return {};
    if (m_extendedTrend)
        return m_report->trend;
    QList<TypingDay> days;
    for (const TypingDay &day : m_report->trend) {
        // Both ends are included. With a period of 7 to 13 March, trend days of 1, 8 and 12 March
        // leave the 8th and the 12th, still in the report's order.
        if (m_report->brief.start <= day.day && day.day <= m_report->brief.end)
            days.append(day);
    }
    return days;
}

QVariantList ParentStudyBrief::trendDays() const
{
    QVariantList days;
    for (const TypingDay &day : visibleTrendDays()) {
        // Reading m_report here needs no test: without a report visibleTrendDays() is empty and
        // the loop body does not run.
        const QDate date = day.day.toDateTime().toTimeZone(m_report->timeZone).date();
        days.append(QVariantMap{{QStringLiteral("speed"), speedOf(day)},
                                {QStringLiteral("accuracy"), accuracyOf(day) * 100},
                                {QStringLiteral("axisLabel"), QLocale().toString(date, QStringLiteral("MMM d"))}});
    }
    return days;
}

double ParentStudyBrief::speedScaleMax() const
{
    double highest = 0;
    for (const TypingDay &day : visibleTrendDays())
        highest = std::max(highest, speedOf(day));
    // A top speed of 42.3 gives 43. The minimum of 1 keeps the scale from having zero height when
    // there are no days or all speeds are 0.
    return std::max(std::ceil(highest), 1.0);
}

QVariantList ParentStudyBrief::axisIndexes() const
{
    const qsizetype count = visibleTrendDays().size();
    QVariantList indexes;
    // Seven days give 0, 3 and 6; two give 0, 1 and 1, kept as 0 and 1; one day gives just 0. With
    // no days the last candidate would be -1, which the count test rejects.
    for (qsizetype index : {qsizetype(0), count / 2, count - 1}) {
        if (count > 0 && !indexes.contains(int(index)))
            indexes.append(int(index));
    }
    return indexes;
}

QVariantList ParentStudyBrief::dayRows() const
{
    QVariantList rows;
    const QList<TypingDay> days = visibleTrendDays();
    // Walks backwards because the trend is stored oldest first while the rows show the newest day
    // on top.
    for (auto day = days.crbegin(); day != days.crend(); ++day) {
        const QString label =
            chineseFormatted(day->day, DateStyle::Abbreviated, TimeStyle::Omitted, m_report->timeZone);
        // Speed is rounded to a whole number with halves going up, 42.5 to 43; accuracy keeps one
        // decimal in the user's locale, 0.947 becoming 94.7.
        const QString value = QString::number(qint64(std::round(speedOf(*day)))) + QStringLiteral(" 字符/分钟 · ")
            + QLocale().toString(accuracyOf(*day) * 100, 'f', 1) + QLocale().percent();
        rows.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
    }
    return rows;
}

} // namespace kivora
