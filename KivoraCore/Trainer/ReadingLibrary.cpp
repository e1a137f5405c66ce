/*
 * Keeps the state behind the reading pages and derives lists, filters and totals from it. A
 * `reload` brings in store, works, sessions and awards, and then the work of the day, which is
 * computed from them and the settings. The private and public setters compare before they assign,
 * so their signals mean a real change. Changes of settings or language pass on to dependent state:
 * an input-method session may be closed, a category dropped. Typed letters not yet written are
 * flushed before the store is exchanged and when the model ends.
 */
#include "KivoraCore/Trainer/ReadingLibrary.h"

#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Reading/ReadingCatalog.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/Clock/Clock.h"

#include <QSignalBlocker>
#include <QTimeZone>

#include <algorithm>

namespace kivora {

namespace {

/// Where works without a curriculum sort: after every grade.
constexpr qint64 uncurriculumGrade = 7;

QList<ReadingWork> inGradeOrder(QList<ReadingWork> works)
{
    // Sorts by grade, then term: grade 2 term 1 gives (2, 1), before (2, 2), and a work without a
    // curriculum gives (7, 0). The stable sort keeps the catalogue's order among equal keys.
    const auto key = [](const ReadingWork &work) {
        return work.curriculum ? std::pair(work.curriculum->grade, work.curriculum->term)
                               : std::pair(uncurriculumGrade, qint64(0));
    };
    std::stable_sort(works.begin(), works.end(),
                     [&key](const ReadingWork &a, const ReadingWork &b) { return key(a) < key(b); });
    return works;
}

QString failureText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

ReadingLibrary::ReadingLibrary(Active active, Uptime uptime, Catalog catalog, QObject *parent)
    : QObject(parent)
    , m_active(std::move(active))
    , m_uptime(std::move(uptime))
    , m_catalog(catalog ? std::move(catalog) : Catalog([] { return ReadingCatalog::works(); }))
{
    // One shot per batch: `keepLetters` starts the timer at the first unstored letter, and `store`
    // stops it once a version is being written.
    m_letterStore.setSingleShot(true);
    m_letterStore.setInterval(letterStoreMilliseconds);
    connect(&m_letterStore, &QTimer::timeout, this, &ReadingLibrary::storeLetters);
}

ReadingLibrary::~ReadingLibrary()
{
    // Nothing watching the model may run while it goes.
    const QSignalBlocker quiet(this);
    storeLetters();
}

double ReadingLibrary::uptime() const
{
    return m_uptime ? m_uptime() : Clock::current().uptime();
}

void ReadingLibrary::setSettings(const LearningSettings &settings)
{
    // Compared before the assignment, as afterwards the two would be equal. Listeners already read
    // the new settings, while the session and the work of the day follow in `applySettings`.
    const bool changed = m_settings != settings;
    m_settings = settings;
    if (changed)
        emit settingsChanged();
    applySettings();
}

void ReadingLibrary::applySettings()
{
    // Losing the permission closes only a session that uses the input method; a pinyin session
    // stays open. The switch is turned off in either case, and regaining the permission does not
    // turn it on again.
    if (!inputMethodAllowed()) {
        if (m_current && m_current->usesInputMethod())
            closeSession();
        setUseChineseInputMethod(false);
    }
    refreshDailyWorks();
}

void ReadingLibrary::setLanguageFilter(LanguageFilter filter)
{
    if (m_languageFilter != filter) {
        m_languageFilter = filter;
        emit languageFilterChanged();
    }
    dropMismatchedCategory();
}

void ReadingLibrary::dropMismatchedCategory()
{
    // With the filter on English, a Chinese category gives true != false and is cleared, while an
    // English one gives false != false and stays. The new filter must already be set here.
    if (m_category && ReadingKinds::isChinese(*m_category) != (m_languageFilter == LanguageFilter::chinese))
        setCategory(std::nullopt);
}

void ReadingLibrary::setUseChineseInputMethod(bool use)
{
    if (m_useChineseInputMethod == use)
        return;
    m_useChineseInputMethod = use;
    emit useChineseInputMethodChanged();
}

void ReadingLibrary::setAwards(const QList<TypingAward> &awards)
{
    if (m_awards == awards)
        return;
    m_awards = awards;
    emit awardsChanged();
}

void ReadingLibrary::setGrade(qint64 grade)
{
    if (m_grade == grade)
        return;
    m_grade = grade;
    emit filtersChanged();
}

void ReadingLibrary::setTerm(qint64 term)
{
    if (m_term == term)
        return;
    m_term = term;
    emit filtersChanged();
}

void ReadingLibrary::setCategory(const std::optional<ReadingKind> &category)
{
    if (m_category == category)
        return;
    m_category = category;
    emit filtersChanged();
}

void ReadingLibrary::setError(const std::optional<QString> &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

void ReadingLibrary::setCurrent(const std::optional<ReadingSession> &session)
{
    if (m_current == session)
        return;
    m_current = session;
    emit currentChanged();
}

void ReadingLibrary::setFeedback(const QString &feedback)
{
    if (m_feedback == feedback)
        return;
    m_feedback = feedback;
    emit feedbackChanged();
}

void ReadingLibrary::setRecommended(const std::optional<ReadingWork> &work)
{
    if (m_recommended == work)
        return;
    m_recommended = work;
    emit recommendedChanged();
}

void ReadingLibrary::setUpcoming(const QList<ReadingWork> &upcoming)
{
    if (m_upcoming == upcoming)
        return;
    m_upcoming = upcoming;
    emit upcomingChanged();
}

bool ReadingLibrary::inputMethodAllowed() const
{
    return m_settings.inputMethodEnabled();
}

// With settings for grade 2, this keeps grade 2 works and those without a curriculum, and drops
// grade 3. It ignores the browser's own grade filter.
QList<ReadingWork> ReadingLibrary::gradeWorks(const QList<ReadingWork> &works) const
{
    QList<ReadingWork> result;
    for (const ReadingWork &work : works) {
        if (!work.curriculum || work.curriculum->grade == m_settings.grade)
            result.append(work);
    }
    return result;
}

bool ReadingLibrary::matchesLanguage(const ReadingWork &work) const
{
    return work.isChinese() == (m_languageFilter == LanguageFilter::chinese);
}

QList<ReadingWork> ReadingLibrary::languageWorks() const
{
    QList<ReadingWork> result;
    for (const ReadingWork &work : m_works) {
        if (matchesLanguage(work))
            result.append(work);
    }
    return result;
}

bool ReadingLibrary::matchesGradeAndTerm(const ReadingWork &work) const
{
    // A filter of 0 passes everything, but a set filter needs a curriculum: with grade 3 and term
    // 0, a grade 3 work of either term passes and a work without a curriculum does not.
    const bool gradeMatches = m_grade == 0 || (work.curriculum && work.curriculum->grade == m_grade);
    const bool termMatches = m_term == 0 || (work.curriculum && work.curriculum->term == m_term);
    return gradeMatches && termMatches;
}

QList<ReadingWork> ReadingLibrary::browseWorks() const
{
    QList<ReadingWork> result;
    for (const ReadingWork &work : languageWorks()) {
        if (matchesGradeAndTerm(work))
            result.append(work);
    }
    return result;
}

QSet<QString> ReadingLibrary::finishedWorkIDs() const
{
    QSet<QString> finished;
    // One finished session is enough, so a work being practised again still counts as finished.
    // The set absorbs repeated IDs.
    for (const ReadingSession &session : m_sessions) {
        if (session.finishedAt)
            finished.insert(session.workID);
    }
    return finished;
}

qint64 ReadingLibrary::awardedStars() const
{
    qint64 total = 0;
    for (const TypingAward &award : m_awards)
        total += award.stars;
    return total;
}

qint64 ReadingLibrary::stars(const QUuid &session) const
{
    // Award IDs are matched by the session's UUID text followed by a colon, so awards of 2 and 3
    // stars under that prefix give 5. The format must agree with the one the awards are stored
    // under.
    const QString prefix = uuidText(session) + u':';
    qint64 total = 0;
    for (const TypingAward &award : m_awards) {
        if (award.id.startsWith(prefix))
            total += award.stars;
    }
    return total;
}

// `store` must not be null, as it is read directly below.
void ReadingLibrary::reload(const std::shared_ptr<TrainingStore> &store)
{
    // Goes first, while `m_store` is still the former store, so pending letters land where their
    // session came from.
    storeLetters();
    m_store = store;
    const QList<ReadingWork> works = inGradeOrder(m_catalog());
    if (m_works != works) {
        m_works = works;
        emit worksChanged();
    }
    m_sessions = store->readingSessions();
    emit sessionsChanged();
    setAwards(store->awards());
    // Comes last because the pick reads the works and sessions just loaded.
    refreshDailyWorks();
}

void ReadingLibrary::refreshDailyWorks()
{
    const QList<ReadingWork> candidates = gradeWorks(m_works);
    const Date now = Date::now();
    const std::optional<ReadingWork> pick =
        ReadingCatalog::dailyWork(candidates, m_sessions, now, QTimeZone::systemTimeZone());
    // Without a store there is nothing to keep the day's choice, so none is shown.
    if (!m_store) {
        setRecommended(std::nullopt);
        return;
    }
    // The store has the last word on the pick. If it throws, the earlier recommendation stays and
    // only the error changes.
    try {
        setRecommended(m_store->dailyRecommendation(pick, candidates, now));
    } catch (const std::exception &failure) {
        setError(failureText(failure));
    }
}

QString ReadingLibrary::wrongLetterHint()
{
    return QStringLiteral("再看看高亮的位置，试一次。");
}

QString ReadingLibrary::pasteHint()
{
    return QStringLiteral("请逐字输入，粘贴后本段无法获得心愿券。");
}

} // namespace kivora
