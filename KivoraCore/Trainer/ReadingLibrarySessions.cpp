/*
 * Runs a reading session from choosing a work to closing it. Operations change a copy of the
 * current session and hand it to `save`, which checks the window and passes it to `store`; only
 * there does a revision reach the database and, on success, become current. Plain letters take a
 * shorter path through `keepLetters`, which updates memory and leaves the write to a timer.
 * Whatever replaces or reloads the current session must first flush those letters with
 * `storeLetters`.
 */
#include "KivoraCore/Reading/ReadingPace.h"
#include "KivoraCore/Trainer/ReadingLibrary.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <algorithm>

namespace kivora {

namespace {

QString storeFailureText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

/// Whether a letter took `before` to `after` only by moving on within a running section:
/// nothing a later store could miss happened but the position, attempts and clock.
bool onlyMovesOn(const ReadingSession &before, const ReadingSession &after)
{
    // The clock must run before and after. A letter that moves from section 2 to 3, changes the
    // scores or disqualifies makes this false, and the session is then saved at once.
    return before.phase == ReadingPhase::typing && after.phase == ReadingPhase::typing && before.lastTick
        && after.lastTick && before.segmentIndex == after.segmentIndex && before.disqualified == after.disqualified
        && before.scores == after.scores && before.finishedAt == after.finishedAt;
}

} // namespace

bool ReadingLibrary::isRunning() const
{
    return m_current && m_current->phase == ReadingPhase::typing && m_current->lastTick;
}

void ReadingLibrary::start(const ReadingWork &work)
{
    if (!m_store)
        return;
    const bool inputMethod = work.isChinese() && inputMethodAllowed() && m_useChineseInputMethod;
    ReadingHistory history;
    try {
        history = m_store->readingHistory();
    } catch (const std::exception &failure) {
        setError(storeFailureText(failure));
        return;
    }
    // The pace is set before anything is opened, since `open` builds a new session with
    // `m_targetLength`.
    const ReadingPace pace = ReadingPace::fromHistory(history, inputMethod);
    if (m_targetLength != pace.target) {
        m_targetLength = pace.target;
        emit targetLengthChanged();
    }
    const QSet<QString> finished = finishedWorkIDs();
    QList<ReadingWork> unfinishedFirst;
    QList<ReadingWork> finishedLast;
    // Finished works go behind unfinished ones without reordering either part: A finished, B and C
    // not, gives B, C, A.
    for (const ReadingWork &candidate : gradeWorks(languageWorks()))
        (finished.contains(candidate.id) ? finishedLast : unfinishedFirst).append(candidate);
    QList<ReadingWork> group = pace.practiceGroup(work, unfinishedFirst + finishedLast, inputMethod);
    // The group begins with the work opened below, so only the rest is upcoming. The list must not
    // be empty here.
    group.removeFirst();
    setUpcoming(group);
    open(work, inputMethod);
}

void ReadingLibrary::open(const ReadingWork &work, bool inputMethod)
{
    if (!isActive())
        return;
    // Must precede the search: `m_sessions` lacks unstored letters, so reopening the same work
    // would otherwise bring back an older position.
    storeLetters();
    setFeedback(QString());
    // The mode is checked again because callers pass their own wish; a refused input method falls
    // back to letter typing.
    const bool mode = inputMethod && inputMethodAllowed() && work.isChinese();
    // The first match wins, and `store` puts the latest saved version in front. A session that no
    // longer fits the work's text is passed over.
    for (const ReadingSession &session : std::as_const(m_sessions)) {
        if (!session.finishedAt && session.usesInputMethod() == mode && session.isConsistent(work)) {
            setCurrent(session);
            return;
        }
    }
    save(ReadingSession::create(work, mode, m_targetLength));
}

void ReadingLibrary::startNextInGroup(bool inputMethod)
{
    if (m_upcoming.isEmpty())
        return;
    QList<ReadingWork> rest = m_upcoming;
    const ReadingWork next = rest.takeFirst();
    setUpcoming(rest);
    open(next, inputMethod);
}

std::optional<ReadingSession> ReadingLibrary::resumableSession(bool pinyinUnlocked) const
{
    // While pinyin is locked, Chinese sessions are offered only if they use the input method; if
    // that is not allowed either, the loop finds nothing.
    const bool inputMethodOnly = !pinyinUnlocked && m_languageFilter == LanguageFilter::chinese;
    for (const ReadingSession &session : m_sessions) {
        if (session.finishedAt || (session.usesInputMethod() && !inputMethodAllowed()))
            continue;
        if (inputMethodOnly && !session.usesInputMethod())
            continue;
        const std::optional<ReadingWork> sessionWork = work(session);
        if (sessionWork && matchesLanguage(*sessionWork) && session.isConsistent(*sessionWork))
            return session;
    }
    return std::nullopt;
}

std::optional<ReadingWork> ReadingLibrary::work(const ReadingSession &session) const
{
    for (const ReadingWork &candidate : m_works) {
        if (candidate.id == session.workID)
            return candidate;
    }
    return std::nullopt;
}

void ReadingLibrary::save(const ReadingSession &session)
{
    if (isActive())
        store(session);
}

void ReadingLibrary::keepLetters(const ReadingSession &typed)
{
    setCurrent(typed);
    m_unstoredLetters = true;
    // A running timer is not restarted: letters at 0 and 1.5 seconds are both stored at 2 seconds,
    // so steady typing cannot put the write off.
    if (!m_letterStore.isActive())
        m_letterStore.start();
}

void ReadingLibrary::storeLetters()
{
    if (!m_unstoredLetters || !m_current)
        return;
    // Letters typed while the window was the child's are kept even when it no longer is.
    store(*m_current);
}

// For another session this calls `storeLetters`, which comes back here with the current session;
// its ID then matches, so the nesting ends after one level.
void ReadingLibrary::store(const ReadingSession &session)
{
    if (!m_store)
        return;
    // Another session's turn: the letters of the current one go first.
    if (m_current && m_current->id != session.id)
        storeLetters();
    // Made from `current`, this version holds its unstored letters.
    m_unstoredLetters = false;
    m_letterStore.stop();
    // Each save is the next version of the session, so a stale copy never replaces it.
    ReadingSession next = session;
    for (const ReadingSession &known : std::as_const(m_sessions)) {
        if (known.id == session.id)
            next.revision = std::max(next.revision, known.revision);
    }
    if (m_current && m_current->id == session.id)
        next.revision = std::max(next.revision, m_current->revision);
    // One above the highest revision known: 4 in the argument, 6 in the list and 5 in `current`
    // give 7. If the database still refuses it, a newer version was stored elsewhere.
    ++next.revision;
    try {
        if (!m_store->saveReadingSession(next)) {
            showNewerStoredSession(next);
            return;
        }
        if (next.phase == ReadingPhase::result)
            setAwards(m_store->awards());
    } catch (const std::exception &failure) {
        setError(storeFailureText(failure));
        return;
    }
    // Replaces the old version and puts the new one first, where `open` and `resumableSession`
    // look first.
    m_sessions.removeIf([&next](const ReadingSession &known) { return known.id == next.id; });
    m_sessions.prepend(next);
    emit sessionsChanged();
    setCurrent(next);
    setError(std::nullopt);
}

void ReadingLibrary::showNewerStoredSession(const ReadingSession &refused)
{
    try {
        m_sessions = m_store->readingSessions();
        setAwards(m_store->awards());
    } catch (const std::exception &failure) {
        setError(storeFailureText(failure));
        return;
    }
    emit sessionsChanged();
    const auto stored = std::find_if(m_sessions.cbegin(), m_sessions.cend(),
                                     [&refused](const ReadingSession &known) { return known.id == refused.id; });
    // If the session is not among those read, the current one stays; the error is shown in both
    // cases.
    if (stored != m_sessions.cend())
        setCurrent(*stored);
    setError(newerSessionSentence());
}

void ReadingLibrary::beginTyping()
{
    if (!m_current)
        return;
    ReadingSession copy = *m_current;
    copy.beginTyping(uptime());
    setFeedback(QString());
    save(copy);
}

void ReadingLibrary::typeLetter(const QString &character, bool isRepeat, const ReadingSegment &segment)
{
    // The window is checked here because `keepLetters`, unlike `save`, does not check it.
    if (!isActive() || !m_current || m_current->isPaused())
        return;
    ReadingSession copy = *m_current;
    const bool accepted = copy.typeLetter(character, isRepeat, segment, uptime());
    setFeedback(accepted ? QString() : wrongLetterHint());
    // A wrong letter within a section also counts as moving on, so its attempt is kept in memory
    // and stored with the batch.
    if (onlyMovesOn(*m_current, copy))
        keepLetters(copy);
    else
        save(copy);
}

void ReadingLibrary::noteKey(bool isRepeat)
{
    if (!m_current)
        return;
    ReadingSession copy = *m_current;
    copy.noteKey(isRepeat, uptime());
    // A held key is stored at once, while an ordinary key press only updates `current` and reaches
    // the database with the next stored version.
    if (isRepeat)
        save(copy);
    else
        setCurrent(copy);
}

void ReadingLibrary::notePaste()
{
    if (!m_current)
        return;
    ReadingSession copy = *m_current;
    copy.notePaste();
    setFeedback(pasteHint());
    save(copy);
}

void ReadingLibrary::submitCommitted(const QString &text, const ReadingSegment &segment)
{
    if (!m_current)
        return;
    ReadingSession copy = *m_current;
    copy.submitCommitted(text, segment, uptime());
    save(copy);
}

void ReadingLibrary::tick()
{
    if (!isRunning())
        return;
    ReadingSession copy = *m_current;
    copy.tick(uptime());
    // A tick that leaves the clock running stays in memory, which avoids a write per tick; one
    // that stopped the clock is saved.
    if (copy.lastTick)
        setCurrent(copy);
    else
        save(copy);
}

void ReadingLibrary::advanceCurrentSession()
{
    if (!isRunning())
        return;
    ReadingSession copy = *m_current;
    copy.pause(uptime());
    save(copy);
}

void ReadingLibrary::closeSession()
{
    advanceCurrentSession();
    // Needed when the clock was not running or the window is no longer active, as the line above
    // then stores nothing. After a successful save it does nothing.
    storeLetters();
    // A failed store leaves its error set, and the session stays open with its letters; a
    // successful one has cleared the error.
    if (m_error)
        return;
    setCurrent(std::nullopt);
    setFeedback(QString());
    setUpcoming({});
}

} // namespace kivora
