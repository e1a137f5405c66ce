/*
 * Stands between the reading page and the reading library: it works out what the page shows and
 * passes the page's actions on. Library signals, connected in followLibrary(), lead to announce(),
 * which recomputes the view values and emits a change signal only for those that differ from the
 * last ones announced. When the open session changes, sessionMoved() also drops typed text and an
 * open translation that no longer belong to it. Actions look up the session or a work and call the
 * library, whose signals bring the outcome back. Without a library, actions on it do nothing.
 */
#include "Kivora/Reading/ReadingPageModel.h"

#include "Kivora/Reading/ReadingPassages.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <QLocale>

#include <algorithm>

#include <cmath>

namespace kivora {

ReadingPageModel::ReadingPageModel(QObject *parent)
    : QObject(parent)
{
}

void ReadingPageModel::setTrainer(Trainer *trainer)
{
    if (trainer == m_trainer)
        return;
    m_trainer = trainer;
    // The library is swapped before trainerChanged is emitted, so listeners already see the new
    // trainer's data.
    setLibrary(trainer ? &trainer->reading() : nullptr);
    emit trainerChanged();
}

void ReadingPageModel::setLibrary(ReadingLibrary *library)
{
    if (library == m_library)
        return;
    // Cut by handle, so only the connections made in followLibrary() go. Left in place, the old
    // library would keep refreshing this page.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_library = library;
    followLibrary();
    refresh();
}

void ReadingPageModel::followLibrary()
{
    if (!m_library)
        return;
    const ReadingLibrary *model = m_library;
    // A change in one of these can affect many parts of the page, so each leads to a full refresh.
    for (auto signal : {&ReadingLibrary::worksChanged, &ReadingLibrary::settingsChanged,
                        &ReadingLibrary::languageFilterChanged, &ReadingLibrary::useChineseInputMethodChanged,
                        &ReadingLibrary::recommendedChanged, &ReadingLibrary::awardsChanged,
                        &ReadingLibrary::filtersChanged, &ReadingLibrary::upcomingChanged,
                        &ReadingLibrary::errorChanged})
        m_connections.append(connect(model, signal, this, &ReadingPageModel::refresh));
    // Every key stores the session: the stored list feeds only the catalogue and work pages,
    // and the feedback line only the typing panel.
    m_connections.append(connect(model, &ReadingLibrary::sessionsChanged, this, &ReadingPageModel::changed));
    m_connections.append(connect(model, &ReadingLibrary::feedbackChanged, this, [this] { announce(false); }));
    m_connections.append(connect(model, &ReadingLibrary::currentChanged, this, &ReadingPageModel::sessionMoved));
    // Records the session that is already open, so that its next change is not taken for a new
    // session, which would clear the learner's input.
    const ReadingSession *open = session();
    m_seenSession = open ? std::optional(open->id) : std::nullopt;
    m_seenSection = open ? std::optional(open->segmentIndex) : std::nullopt;
    m_seenPhase = open ? std::optional(open->phase) : std::nullopt;
    m_seenInputMethod = open ? std::optional(open->usesInputMethod()) : std::nullopt;
}

// Compares the open session with the one last seen to decide what must be reset and how much must
// be recomputed. A mere step forward in the text changes none of the four remembered values.
void ReadingPageModel::sessionMoved()
{
    const ReadingSession *open = session();
    const std::optional<QUuid> id = open ? std::optional(open->id) : std::nullopt;
    const std::optional<qint64> section = open ? std::optional(open->segmentIndex) : std::nullopt;
    const std::optional<ReadingPhase> phase = open ? std::optional(open->phase) : std::nullopt;
    const std::optional<bool> inputMethod = open ? std::optional(open->usesInputMethod()) : std::nullopt;
    const bool sameSection = id == m_seenSession && section == m_seenSection && phase == m_seenPhase
                          && inputMethod == m_seenInputMethod;
    // The translation belongs to one section: going from section 1 to 2 closes it, while a change
    // of phase within a section leaves it open.
    if (section != m_seenSection || id != m_seenSession)
        setTranslation(false);
    // Typed text is dropped for another session, or when the same session leaves the typing phase.
    // Otherwise it stays, so a key press does not wipe text still being entered.
    if (id != m_seenSession) {
        setCommitted(QString());
        setComposing(false);
    } else if (phase != m_seenPhase && phase != ReadingPhase::typing) {
        setCommitted(QString());
        setComposing(false);
    }
    // Stored before announcing, so a listener that moves the session again is compared with the
    // new state.
    m_seenSession = id;
    m_seenSection = section;
    m_seenPhase = phase;
    m_seenInputMethod = inputMethod;
    // The practice value is rebuilt only if the session, section, phase or input mode moved, which
    // spares that work on a plain key press.
    announce(!sameSection);
    emit changed();
}

void ReadingPageModel::refresh()
{
    announce(true);
    emit changed();
}

// Leaving the practice value out also leaves its remembered copy alone, so the next full
// announcement still finds the difference.
void ReadingPageModel::announce(bool practiceToo)
{
    announceIfChanged(m_shown.chinese, chinese(), &ReadingPageModel::chineseChanged);
    announceIfChanged(m_shown.content, content(), &ReadingPageModel::contentChanged);
    announceIfChanged(m_shown.error, errorText(), &ReadingPageModel::errorChanged);
    if (practiceToo)
        announceIfChanged(m_shown.practice, practice(), &ReadingPageModel::practiceChanged);
    announceIfChanged(m_shown.phase, phase(), &ReadingPageModel::phaseChanged);
    announceIfChanged(m_shown.typing, typing(), &ReadingPageModel::typingChanged);
    announceIfChanged(m_shown.position, position(), &ReadingPageModel::positionChanged);
    announceIfChanged(m_shown.quiz, quiz(), &ReadingPageModel::quizChanged);
    announceIfChanged(m_shown.result, result(), &ReadingPageModel::resultChanged);
}

template <class Value>
void ReadingPageModel::announceIfChanged(Value &shown, Value now, void (ReadingPageModel::*signal)())
{
    if (shown == now)
        return;
    // Stored before the signal, so a listener that causes another announcement does not set off
    // the same signal again.
    shown = std::move(now);
    emit(this->*signal)();
}

void ReadingPageModel::setPinyinUnlocked(bool unlocked)
{
    if (unlocked == m_pinyinUnlocked)
        return;
    m_pinyinUnlocked = unlocked;
    emit pinyinUnlockedChanged();
    refresh();
}

// The route arrives in two parts, each with its own refresh. In between, a work route with an
// unknown ID simply shows the catalogue.
void ReadingPageModel::setRouteKind(int kind)
{
    if (kind == m_routeKind)
        return;
    m_routeKind = kind;
    emit routeChanged();
    refresh();
}

void ReadingPageModel::setRouteWorkID(const QString &id)
{
    if (id == m_routeWorkID)
        return;
    m_routeWorkID = id;
    emit routeChanged();
    refresh();
}

void ReadingPageModel::setShelfOnly(bool shelfOnly)
{
    if (shelfOnly == m_shelfOnly)
        return;
    m_shelfOnly = shelfOnly;
    emit shelfOnlyChanged();
    refresh();
}

void ReadingPageModel::setCommitted(const QString &text)
{
    // Stopping on equal text keeps a two-way binding with the input field from looping.
    if (text == m_committed)
        return;
    m_committed = text;
    emit committedChanged();
}

void ReadingPageModel::setComposing(bool composing)
{
    if (composing == m_composing)
        return;
    m_composing = composing;
    emit composingChanged();
}

void ReadingPageModel::setTranslation(bool open)
{
    if (open == m_translation)
        return;
    m_translation = open;
    emit translationChanged();
}

bool ReadingPageModel::chinese() const
{
    return m_library && m_library->languageFilter() == ReadingLibrary::LanguageFilter::chinese;
}

QString ReadingPageModel::errorText() const
{
    return m_library ? m_library->error().value_or(QString()) : QString();
}

// Points into the library's own optional, so it holds only until the library changes its current
// session. Fetch it again after a call that may do so, as submitCommitted() does. A non-null
// result also means there is a library.
const ReadingSession *ReadingPageModel::session() const
{
    return m_library && m_library->current() ? &*m_library->current() : nullptr;
}

// Searches works() and not the language's list. The result is a copy, which stays valid when the
// library changes.
std::optional<ReadingWork> ReadingPageModel::workByID(const QString &id) const
{
    if (!m_library)
        return std::nullopt;
    for (const ReadingWork &work : m_library->works()) {
        if (work.id == id)
            return work;
    }
    return std::nullopt;
}

std::optional<ReadingWork> ReadingPageModel::currentWork() const
{
    const ReadingSession *open = session();
    return open ? workByID(open->workID) : std::nullopt;
}

// Empty when no session is open, its work is unknown or its index is out of range: with three
// segments, 0 to 2 give a section and 3 gives none.
std::optional<ReadingSegment> ReadingPageModel::shownSection() const
{
    const std::optional<ReadingWork> work = currentWork();
    if (!work || session()->segmentIndex < 0 || session()->segmentIndex >= work->segments.size())
        return std::nullopt;
    return work->segments.at(session()->segmentIndex);
}

bool ReadingPageModel::inputMethodAllowed() const
{
    return m_library && m_library->inputMethodAllowed();
}

// An open section wins over the route, so starting a work shows the practice without any
// navigation. A route to an unknown work falls back to the catalogue.
ReadingPageModel::Content ReadingPageModel::contentShown() const
{
    if (shownSection())
        return Content::Practice;
    if (m_routeKind == WorkRoute && workByID(m_routeWorkID))
        return Content::WorkPage;
    return Content::Catalog;
}

std::pair<qint64, qint64> ReadingPageModel::ticketValues(TrainingStore *store)
{
    std::pair<qint64, qint64> values{2, 1};
    if (!store)
        return values;
    // The two numbers are read one by one: each keeps its default when its read fails.
    try {
        // Rules without learning values also leave the default in place.
        if (const auto learning = store->appliedRules().learningValues)
            values.first = learning->segment;
    } catch (const std::exception &) {
    }
    try {
        if (const auto learning = store->appliedRules().learningValues)
            values.second = learning->quiz;
    } catch (const std::exception &) {
    }
    return values;
}

QString ReadingPageModel::accuracyText(double accuracy)
{
    // The share becomes a percentage with one decimal in the default locale's format: 0.9537 gives
    // 95.4%.
    return QLocale().toString(accuracy * 100, 'f', 1) + QLatin1Char('%');
}

qint64 ReadingPageModel::speedValue(double speed)
{
    return qint64(std::round(speed));
}

// Practice controls.

template <class Operation>
void ReadingPageModel::updateSession(Operation operation)
{
    const std::optional<ReadingWork> work = currentWork();
    if (!session() || !work)
        return;
    // The session in the library is read-only here, so the operation changes a copy, which save()
    // then hands back whole.
    ReadingSession copy = *session();
    operation(copy, *work);
    m_library->save(copy);
}

void ReadingPageModel::beginTyping()
{
    if (m_library)
        m_library->beginTyping();
}

void ReadingPageModel::pause()
{
    if (m_library)
        m_library->advanceCurrentSession();
}

void ReadingPageModel::pageHidden()
{
    pause();
}

void ReadingPageModel::tick()
{
    if (m_library)
        m_library->tick();
}

void ReadingPageModel::typeLetter(const QString &character, bool isRepeat)
{
    if (const std::optional<ReadingSegment> section = shownSection())
        m_library->typeLetter(character, isRepeat, *section);
}

void ReadingPageModel::noteKey(bool isRepeat)
{
    if (m_library)
        m_library->noteKey(isRepeat);
}

void ReadingPageModel::notePaste()
{
    if (m_library)
        m_library->notePaste();
}

void ReadingPageModel::submitCommitted()
{
    const std::optional<ReadingSegment> section = shownSection();
    if (!section)
        return;
    // The position tells whether the library took the text. From 12 to 15 clears the field; still
    // at 12 keeps the text for the learner to correct. The session is fetched again because
    // submitting may have replaced or closed it.
    const qint64 before = session()->position;
    m_library->submitCommitted(m_committed, *section);
    if (!session() || session()->position != before)
        setCommitted(QString());
}

void ReadingPageModel::chooseAnswer(int question, int choice)
{
    const std::optional<ReadingSegment> section = shownSection();
    if (!section)
        return;
    // The session takes the choice first and the question second, the reverse of this method's
    // parameters.
    updateSession([&](ReadingSession &copy, const ReadingWork &) { copy.answer(choice, question, *section); });
}

void ReadingPageModel::submitAnswers()
{
    updateSession([](ReadingSession &copy, const ReadingWork &work) { copy.finishSection(work); });
}

void ReadingPageModel::nextSection()
{
    updateSession([](ReadingSession &copy, const ReadingWork &work) { copy.nextSection(work); });
}

void ReadingPageModel::startNextInGroup()
{
    // The next work keeps the input mode of the open session.
    if (const ReadingSession *open = session())
        m_library->startNextInGroup(open->usesInputMethod());
}

void ReadingPageModel::showShelf()
{
    // Set before navigating, so the catalogue opens with the shelf's content already chosen.
    setShelfOnly(true);
    emit navigateRequested(CatalogRoute, QString());
}

void ReadingPageModel::selectInputMode(bool inputMethod)
{
    const ReadingSession *open = session();
    const std::optional<ReadingWork> work = currentWork();
    // Choosing the mode already in use does nothing, so the work is not started again.
    if (!open || !work || open->usesInputMethod() == inputMethod)
        return;
    // start() is given no mode, so the setting has to be changed first. The work is a copy and
    // outlives whatever the setting changes in the library.
    m_library->setUseChineseInputMethod(inputMethod);
    m_library->start(*work);
}

// Catalogue controls.

void ReadingPageModel::openWorkCard(const QString &workID)
{
    const std::optional<ReadingWork> work = workByID(workID);
    if (!work)
        return;
    // A card on the shelf leads to the work's own page; in the catalogue it starts the work at
    // once.
    if (m_shelfOnly)
        emit navigateRequested(WorkRoute, work->id);
    else
        m_library->start(*work);
}

void ReadingPageModel::practiseRouteWork()
{
    if (const std::optional<ReadingWork> work = workByID(m_routeWorkID))
        m_library->start(*work);
}

void ReadingPageModel::continueSession()
{
    if (!m_library)
        return;
    // The session is looked up anew, so an action that comes after it has gone does nothing.
    const std::optional<ReadingSession> resumable = m_library->resumableSession(m_pinyinUnlocked);
    const std::optional<ReadingWork> work = resumable ? m_library->work(*resumable) : std::nullopt;
    if (!work)
        return;
    // For Chinese, the stored setting follows the resumed session, so the mode shown agrees with
    // the one being practised. For English the setting is left alone.
    if (chinese())
        m_library->setUseChineseInputMethod(resumable->usesInputMethod());
    m_library->open(*work, resumable->usesInputMethod());
}

void ReadingPageModel::startRecommended()
{
    if (const std::optional<ReadingWork> work = quickStartWork())
        m_library->start(*work);
}

// Zero and an empty category mean no filter, the same test by which catalog() decides whether to
// offer the reset.
void ReadingPageModel::resetFilters()
{
    if (!m_library)
        return;
    m_library->setGrade(0);
    m_library->setTerm(0);
    m_library->setCategory(std::nullopt);
}

void ReadingPageModel::dismissError()
{
    if (m_library)
        m_library->setError(std::nullopt);
}

int ReadingPageModel::grade() const
{
    return m_library ? int(m_library->grade()) : 0;
}

void ReadingPageModel::setGrade(int grade)
{
    if (m_library)
        m_library->setGrade(grade);
}

int ReadingPageModel::term() const
{
    return m_library ? int(m_library->term()) : 0;
}

void ReadingPageModel::setTerm(int term)
{
    if (m_library)
        m_library->setTerm(term);
}

int ReadingPageModel::category() const
{
    return m_library && m_library->category() ? int(*m_library->category()) : -1;
}

void ReadingPageModel::setCategory(int category)
{
    if (!m_library)
        return;
    // A value outside the list of kinds, such as the -1 for all kinds, clears the filter. The cast
    // relies on the kinds being numbered from 0 without gaps.
    m_library->setCategory(category >= 0 && category < int(ReadingKinds::all.size())
                               ? std::optional(ReadingKind(category))
                               : std::nullopt);
}

bool ReadingPageModel::useChineseInputMethod() const
{
    return m_library && m_library->useChineseInputMethod();
}

void ReadingPageModel::setUseChineseInputMethod(bool use)
{
    if (m_library)
        m_library->setUseChineseInputMethod(use);
}

} // namespace kivora
