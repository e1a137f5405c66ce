/*
 * Drives a reading-practice model over a real training database under a manual clock, and compares
 * what the model shows with what the store holds. A test gets a model from the fixture, starts a
 * work, starts its typing clock and feeds letters; right letters move the position on until the
 * section reaches its quiz. Letters wait in memory and are written together after a delay, or at
 * once by certain events, so a check of the store either waits for the delay or follows such an
 * event. Several models can share one store, which is how a relaunch and a second window are
 * played out.
 */
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Trainer/ReadingLibrary.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/KivoraCore/Reading/ReadingTestSupport.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

// The table of lettersAreStoredAtOnceByWhatFollows carries a function in a column, and QTest keeps
// column values by their meta type.
Q_DECLARE_METATYPE(std::function<void(ReadingLibrary &)>)

namespace {

/// Long enough for letters kept in memory to be stored, even on a loaded machine.
constexpr int letterStoreWait = ReadingLibrary::letterStoreMilliseconds + 8000;

// Topic and unit are the same for every work, so grade and term are the only curriculum values
// that can move a work in the order and filter tests.
ReadingCurriculum gradeTerm(qint64 grade, qint64 term)
{
    return {grade, term, QStringLiteral("topic"), QStringLiteral("unit")};
}

/// Works of both languages over three grades, and one without a curriculum first.
QList<ReadingWork> libraryWorks()
{
    // Deliberately out of order: the work without a curriculum leads and grade 3 stands before
    // grade 1, so worksOrderAndFilters can only pass if the model sorts. The short section texts
    // matter too: other tests count positions and tickets from them.
    return {proverb(QStringLiteral("free")),
            work(QStringLiteral("en-3"), ReadingKind::grammar, {englishSegment(QStringLiteral("ab"))}, gradeTerm(3, 1)),
            work(QStringLiteral("en-1a"), ReadingKind::proverb, {englishSegment(QStringLiteral("abc"))}, gradeTerm(1, 1)),
            work(QStringLiteral("en-1b"), ReadingKind::proverb, {englishSegment(QStringLiteral("xyz"))}, gradeTerm(1, 1)),
            work(QStringLiteral("en-1c"), ReadingKind::poem,
                 {englishSegment(QStringLiteral("ab")), englishSegment(QStringLiteral("cd"))}, gradeTerm(1, 2)),
            mountainIdiom(QStringLiteral("zh-idiom")),
            work(QStringLiteral("zh-3"), ReadingKind::saying,
                 {chineseSegment(QStringLiteral("水"), {QStringLiteral("shuǐ")})}, gradeTerm(3, 2))};
}

// Reduces works to their ids in the order given, so one comparison checks both the selection and
// the sorting.
QStringList libraryWorkIds(const QList<ReadingWork> &works)
{
    QStringList result;
    for (const ReadingWork &work : works)
        result.append(work.id);
    return result;
}

/// A reading model over a real training database, with its own clocks.
class LibraryFixture {
public:
    // Members are built in the order of their declaration, not of this list: the clock stands
    // before the scope that puts it in force, and the file before the store opened from it. The
    // model comes last, once everything its callbacks read exists.
    explicit LibraryFixture(QList<ReadingWork> works = libraryWorks())
        : m_scope(clock), m_works(std::move(works)), store(file.open())
    {
        library = makeLibrary();
        library->reload(store);
    }

    /// A model as a new learning window makes it, over the same database.
    std::unique_ptr<ReadingLibrary> makeLibrary()
    {
        // The callbacks capture the fixture and read it when called, so a test can change `active`
        // or the clock after the model is made. The fixture must therefore outlive every model
        // made here, including a second one held by a test.
        return std::make_unique<ReadingLibrary>([this] { return active; }, [this] { return clock.uptime(); },
                                                [this] { return m_works; });
    }

    ReadingWork byID(const QString &id) const
    {
        for (const ReadingWork &candidate : m_works) {
            if (candidate.id == id)
                return candidate;
        }
        // An unknown id gives an empty work instead of a failure, so a mistyped id shows up only
        // later, in the test that uses it.
        return {};
    }

    /// Types the current section's letters one second apart.
    void typeSection(const ReadingSegment &segment)
    {
        // Walks the text to be typed, not the text shown, and passes each letter as a fresh key
        // press. The clock moves before each letter, so "abc" takes three seconds.
        for (const QChar letter : segment.typingText()) {
            clock.advance(1);
            library->typeLetter(QString(letter), false, segment);
        }
    }

    /// A third-grader who chose to type Chinese works through the input method.
    void chooseChineseInputMethod()
    {
        // Grade 3 with no explicit choice is enough to permit the input method; in grade 2 the
        // same preference would be ignored, as gradeTwoTypesChineseByLetters shows.
        library->setSettings(LearningSettings::make(3, std::nullopt));
        library->setUseChineseInputMethod(true);
        library->setLanguageFilter(ReadingLibrary::LanguageFilter::chinese);
    }

    qint64 storedPosition()
    {
        // Needs at least one stored session and looks at the first one only, so it suits tests
        // that work with a single session. With several, use `stored` and an id.
        return store->readingSessions().first().position;
    }

    /// Starts practising the work `id` and starts its typing clock; the work.
    ReadingWork beginTyping(const QString &id)
    {
        // The work is handed back because typeLetter and typeSection need its segments, which the
        // caller would otherwise have to look up again.
        const ReadingWork chosen = byID(id);
        library->start(chosen);
        library->beginTyping();
        return chosen;
    }

    /// The stored version of session `id`; an empty session when none is stored.
    ReadingSession stored(const QUuid &id)
    {
        // Searches by id because a test may leave several sessions in the store, whose order then
        // says nothing about which one is meant.
        for (const ReadingSession &session : store->readingSessions()) {
            if (session.id == id)
                return session;
        }
        return {};
    }

    // Declared before the scope that refers to it, so it is built earlier and destroyed later than
    // that scope.
    ManualClock clock{700000000.0, 1000.0, 1000.0};

private:
    ScopedClock m_scope;
    QList<ReadingWork> m_works;

public:
    TrainingFile file;
    std::shared_ptr<TrainingStore> store;
    // The model asks for this through its callback. While false, no session can be started, but
    // letters already typed are still stored on closing.
    bool active = true;
    // Declared last so that it is destroyed first: a model that goes away still writes its waiting
    // letters, and for that it needs the store, the file and the clock alive.
    std::unique_ptr<ReadingLibrary> library;
};

} // namespace

// The tests share no members and each makes its own model, with its own database where one is
// used, so they can run alone or in any order.
class ReadingLibraryTest : public QObject {
    Q_OBJECT

private slots:
    // Nothing is loaded here, so these are the bare defaults other tests build on: grade 1,
    // English, a target of 60, and no input method because of the grade.
    void freshModel()
    {
        const ReadingLibrary library([] { return true; });
        QVERIFY(library.works().isEmpty());
        QCOMPARE(library.recommended(), std::nullopt);
        QCOMPARE(library.targetLength(), 60);
        QCOMPARE(library.languageFilter(), ReadingLibrary::LanguageFilter::english);
        QCOMPARE(library.settings().grade, 1);
        QVERIFY(!library.inputMethodAllowed());
    }

    void inputMethodAllowed_data()
    {
        QTest::addColumn<qint64>("grade");
        QTest::addColumn<std::optional<bool>>("choice");
        QTest::addColumn<bool>("allowed");
        // Without a choice the grade decides, with the limit between 2 and 3. An explicit choice
        // wins in both directions: it forbids at grade 5 and allows at grade 1.
        QTest::newRow("grade 2") << qint64(2) << std::optional<bool>() << false;
        QTest::newRow("grade 3") << qint64(3) << std::optional<bool>() << true;
        QTest::newRow("forbidden at grade 5") << qint64(5) << std::optional<bool>(false) << false;
        QTest::newRow("allowed at grade 1") << qint64(1) << std::optional<bool>(true) << true;
    }

    void inputMethodAllowed()
    {
        QFETCH(qint64, grade);
        QFETCH(std::optional<bool>, choice);
        ReadingLibrary library([] { return true; });
        library.setSettings(LearningSettings::make(grade, choice));
        QTEST(library.inputMethodAllowed(), "allowed");
    }

    void worksOrderAndFilters()
    {
        LibraryFixture data;
        ReadingLibrary &library = *data.library;
        QCOMPARE(libraryWorkIds(library.works()),
                 (QStringList{"en-1a", "en-1b", "en-1c", "en-3", "zh-3", "free", "zh-idiom"}));
        // The English filter hides zh-3 and zh-idiom, while works of all grades remain, along with
        // the one that has no curriculum.
        QCOMPARE(libraryWorkIds(library.browseWorks()), (QStringList{"en-1a", "en-1b", "en-1c", "en-3", "free"}));
        library.setGrade(3);
        // A chosen grade drops the work without a curriculum as well as the other grades; zh-3 has
        // the right grade but is still hidden by the language.
        QCOMPARE(libraryWorkIds(library.browseWorks()), QStringList{"en-3"});
        library.setGrade(1);
        library.setTerm(2);
        QCOMPARE(libraryWorkIds(library.browseWorks()), QStringList{"en-1c"});
        // A story choice does not survive the switch to Chinese, whereas the idiom choice below is
        // kept when the Chinese filter is set again.
        library.setCategory(ReadingKind::story);
        library.setLanguageFilter(ReadingLibrary::LanguageFilter::chinese);
        QCOMPARE(library.category(), std::nullopt);
        library.setCategory(ReadingKind::idiom);
        library.setLanguageFilter(ReadingLibrary::LanguageFilter::chinese);
        QCOMPARE(library.category(), ReadingKind::idiom);
    }

    void recommendationIsKeptForTheDay()
    {
        const QList<ReadingWork> works = {
            work(QStringLiteral("first-a"), ReadingKind::proverb, {englishSegment(QStringLiteral("a"))}, gradeTerm(1, 1)),
            work(QStringLiteral("first-b"), ReadingKind::grammar, {englishSegment(QStringLiteral("b"))}, gradeTerm(1, 1)),
            work(QStringLiteral("third"), ReadingKind::poem, {englishSegment(QStringLiteral("c"))}, gradeTerm(3, 1))};
        LibraryFixture data(works);
        ReadingLibrary &library = *data.library;
        QVERIFY(library.recommended());
        const QString first = library.recommended()->id;
        // The default grade is 1, so the pick may be either of the two grade 1 works but never the
        // third. Which of them it is stays open, and the test only remembers it.
        QVERIFY(first.startsWith(QStringLiteral("first-")));
        // Finishing the day's work would change the pick; the stored one stays for the day.
        ReadingSession done = ReadingSession::create(*library.recommended(), false, 60);
        done.finishedAt = Date::now().addingSeconds(-3 * 86400);
        // Written straight to the store, behind the model's back; the reload that follows is what
        // lets the model see the finished session.
        data.store->saveReadingSession(done);
        library.reload(data.store);
        QCOMPARE(library.recommended()->id, first);
        // A grade whose works no longer include it gets a fresh pick.
        library.setSettings(LearningSettings::make(3, std::nullopt));
        // Only one work has grade 3, so the fresh pick is certain here.
        QCOMPARE(library.recommended()->id, QStringLiteral("third"));

        // With no store and no works, refreshing must be harmless and leave no recommendation.
        ReadingLibrary withoutStore([] { return true; });
        withoutStore.refreshDailyWorks();
        QCOMPARE(withoutStore.recommended(), std::nullopt);
    }

    void failedCatalogueThrowsAndKeepsNothing()
    {
        TrainingFile file;
        // The second argument, the uptime reading, is left empty; the third supplies the works and
        // throws. The exception has to pass through reload to the caller, with the list of works
        // still empty.
        ReadingLibrary library([] { return true; }, {}, []() -> QList<ReadingWork> {
            throw PairingFailure(QStringLiteral("找不到已审核阅读内容包。"));
        });
        QVERIFY_THROWS_EXCEPTION(PairingFailure, library.reload(std::shared_ptr<TrainingStore>(file.open())));
        QVERIFY(library.works().isEmpty());
    }

    void startingTwiceResumesAndTheOtherModeMakesAnother()
    {
        LibraryFixture data;
        ReadingLibrary &library = *data.library;
        library.setSettings(LearningSettings::make(3, std::nullopt));
        library.setLanguageFilter(ReadingLibrary::LanguageFilter::chinese);
        const ReadingWork idiom = data.byID("zh-idiom");
        library.start(idiom);
        const QUuid letters = library.current()->id;
        QVERIFY(!library.current()->usesInputMethod());
        library.closeSession();
        library.start(idiom);
        // Closing does not end a session for good: starting the same work in the same mode picks
        // up the stored one, recognised by its id.
        QCOMPARE(library.current()->id, letters);
        library.closeSession();
        library.setUseChineseInputMethod(true);
        library.start(idiom);
        // The mode is part of what makes a session match. The letter session stays stored beside
        // the new one, hence two in the store, and the target drops from 60 to 40 for the input
        // method.
        QVERIFY(library.current()->usesInputMethod());
        QVERIFY(library.current()->id != letters);
        QCOMPARE(library.targetLength(), 40);
        QCOMPARE(data.store->readingSessions().size(), 2);
    }

    void gradeTwoTypesChineseByLetters()
    {
        LibraryFixture data;
        ReadingLibrary &library = *data.library;
        library.setSettings(LearningSettings::make(2, std::nullopt));
        // The preference is set, yet the grade forbids it: the session goes by letters and keeps
        // the letter target of 60.
        library.setUseChineseInputMethod(true);
        library.setLanguageFilter(ReadingLibrary::LanguageFilter::chinese);
        library.start(data.byID("zh-idiom"));
        QVERIFY(!library.current()->usesInputMethod());
        QCOMPARE(library.targetLength(), 60);
    }

    void practiceGroupFollowsTheChosenWork()
    {
        LibraryFixture data;
        ReadingLibrary &library = *data.library;
        library.start(data.byID("en-1a"));
        // Further one-section proverbs of the grade, the poem of two sections not.
        QCOMPARE(libraryWorkIds(library.upcoming()), (QStringList{"en-1b", "free"}));
        library.startNextInGroup(false);
        QCOMPARE(library.current()->workID, QStringLiteral("en-1b"));
        QCOMPARE(libraryWorkIds(library.upcoming()), QStringList{"free"});
        // The first of these two calls moves from en-1b to free, the last work of the group. The
        // second finds nothing further and must leave free open.
        library.startNextInGroup(false);
        library.startNextInGroup(false);
        QCOMPARE(library.current()->workID, QStringLiteral("free"));
    }

    void sessionResumesPausedAfterARelaunch()
    {
        LibraryFixture data;
        const ReadingWork chosen = data.byID("en-1a");
        data.library->start(chosen);
        data.library->beginTyping();
        data.clock.advance(1);
        data.library->typeLetter(QStringLiteral("a"), false, chosen.segments[0]);
        // Destroying the model writes the waiting "a", which is why the next model finds the
        // session at position 1.
        data.library.reset(); // the program quits without closing the session

        data.library = data.makeLibrary();
        ReadingLibrary &library = *data.library;
        library.reload(data.store);
        const std::optional<ReadingSession> resumable = library.resumableSession(true);
        QVERIFY(resumable);
        library.open(chosen, false);
        QCOMPARE(library.current()->id, resumable->id);
        QVERIFY(library.current()->isPaused());
        // A reopened session is paused and ignores letters, so the position stays at 1 until
        // beginTyping starts the clock again. The same "b" then counts and brings it to 2.
        library.typeLetter(QStringLiteral("b"), false, chosen.segments[0]);
        QCOMPARE(library.current()->position, 1);
        library.beginTyping();
        library.typeLetter(QStringLiteral("b"), false, chosen.segments[0]);
        // The wait runs the event loop in real time. Advancing the manual clock would not bring on
        // the delayed write.
        QTRY_COMPARE_WITH_TIMEOUT(data.storedPosition(), 2, letterStoreWait);
    }

    void newerStoredVersionIsShownAndTheChildTold()
    {
        LibraryFixture data;
        const ReadingWork chosen = data.byID("en-1a");
        data.library->start(chosen);
        data.library->beginTyping();
        // Another window of the same child moves the session on by two letters.
        const std::unique_ptr<ReadingLibrary> other = data.makeLibrary();
        other->reload(data.store);
        // Both models now hold the same session. The second one must start the typing clock
        // itself, because opening leaves the session paused.
        other->open(chosen, false);
        other->beginTyping();
        data.clock.advance(1);
        other->typeLetter(QStringLiteral("a"), false, chosen.segments[0]);
        other->typeLetter(QStringLiteral("b"), false, chosen.segments[0]);
        // The other window's letters have to be in the store before this window types; otherwise
        // there would be no newer version for its save to run into.
        QTRY_COMPARE_WITH_TIMEOUT(data.storedPosition(), 2, letterStoreWait);
        const ReadingSession newer = data.store->readingSessions().first();
        // This window's next save is older: it shows the stored version and says so.
        data.library->typeLetter(QStringLiteral("a"), false, chosen.segments[0]);
        QTRY_COMPARE_WITH_TIMEOUT(data.library->error(), std::optional(ReadingLibrary::newerSessionSentence()),
                                  letterStoreWait);
        QCOMPARE(data.library->current(), std::optional(newer));
        // The refused save left the store alone: one session, still at position 2, not overwritten
        // by this window's position 1.
        QCOMPARE(data.store->readingSessions(), QList<ReadingSession>{newer});
    }

    void sessionThatNoLongerFitsIsPassedOver()
    {
        LibraryFixture data;
        ReadingSession stale = ReadingSession::create(data.byID("en-1a"), false, 60);
        // The work en-1a has one section, so 0 is the only index that fits. A session pointing at
        // section 4 cannot be shown, and starting the work makes a new one instead.
        stale.segmentIndex = 4;
        data.store->saveReadingSession(stale);
        data.library->reload(data.store);
        QCOMPARE(data.library->resumableSession(true), std::nullopt);
        data.library->start(data.byID("en-1a"));
        QVERIFY(data.library->current()->id != stale.id);
    }

    void wrongLetterHintAndPaste()
    {
        LibraryFixture data;
        ReadingLibrary &library = *data.library;
        const ReadingWork chosen = data.beginTyping("en-1a");
        // The section begins with "a", so "x" counts as an attempt without moving the position.
        // That is why typing the whole section afterwards still starts at its first letter and
        // ends in the quiz.
        library.typeLetter(QStringLiteral("x"), false, chosen.segments[0]);
        QCOMPARE(library.feedback(), ReadingLibrary::wrongLetterHint());
        QTRY_COMPARE_WITH_TIMEOUT(data.store->readingSessions().first().attempts, 1, letterStoreWait);
        data.typeSection(chosen.segments[0]);
        QCOMPARE(library.current()->phase, ReadingPhase::quiz);
        QCOMPARE(library.feedback(), QString());
        library.notePaste();
        QCOMPARE(library.feedback(), ReadingLibrary::pasteHint());
        // A paste brings up a hint but does not disqualify the session, unlike the held key in
        // editorKeysWriteOnlyWhenHeld.
        QVERIFY(!data.store->readingSessions().first().disqualified);
    }

    void lettersWithinASectionAreStoredTogether()
    {
        LibraryFixture data;
        ReadingLibrary &library = *data.library;
        const ReadingWork chosen = data.beginTyping("en-1a");
        // Taken after the typing clock started, so a later difference can come only from the
        // letters.
        const ReadingSession begun = data.stored(library.current()->id);
        data.clock.advance(1);
        library.typeLetter(QStringLiteral("a"), false, chosen.segments[0]);
        library.typeLetter(QStringLiteral("x"), false, chosen.segments[0]);
        library.typeLetter(QStringLiteral("b"), false, chosen.segments[0]);
        // The keys wrote nothing yet; the page already shows them.
        QCOMPARE(data.stored(begun.id), begun);
        // Of "a", "x" and "b" two are right, so the position is 2 while the attempts will be 3.
        // The hint raised by "x" is gone again because "b" was right.
        QCOMPARE(library.current()->position, 2);
        QCOMPARE(library.feedback(), QString());
        // One version holds all three.
        QTRY_COMPARE_WITH_TIMEOUT(data.stored(begun.id).position, 2, letterStoreWait);
        const ReadingSession together = data.stored(begun.id);
        QCOMPARE(together.attempts, 3);
        QCOMPARE(together.revision, begun.revision + 1);
        // The model knows that version as its own (the clock readings stay in memory only).
        QCOMPARE(library.current()->revision, together.revision);
        QCOMPARE(library.sessions().first().revision, together.revision);
        QCOMPARE(library.sessions().first().position, 2);
    }

    void lettersAreStoredAtOnceByWhatFollows_data()
    {
        QTest::addColumn<std::function<void(ReadingLibrary &)>>("then");
        QTest::addColumn<qint64>("position");
        using Step = std::function<void(ReadingLibrary &)>;
        // Must have the same text as en-1a, the work the test types. The steps capture it by value
        // because they run after this function has returned.
        const ReadingSegment segment = englishSegment(QStringLiteral("abc"));
        QTest::newRow("the section's last letter") << Step([segment](ReadingLibrary &library) {
            library.typeLetter(QStringLiteral("b"), false, segment);
            library.typeLetter(QStringLiteral("c"), false, segment);
        }) << qint64(3);
        // A held key stores what was waiting but does not count as a letter itself: the position
        // stays at 1 even though "b" would be the right one.
        QTest::newRow("a held key") << Step([segment](ReadingLibrary &library) {
            library.typeLetter(QStringLiteral("b"), true, segment);
        }) << qint64(1);
        QTest::newRow("the pause") << Step([](ReadingLibrary &library) { library.advanceCurrentSession(); })
                                   << qint64(1);
        QTest::newRow("closing") << Step([](ReadingLibrary &library) { library.closeSession(); }) << qint64(1);
        QTest::newRow("a paste") << Step([](ReadingLibrary &library) { library.notePaste(); }) << qint64(1);
    }

    void lettersAreStoredAtOnceByWhatFollows()
    {
        QFETCH(std::function<void(ReadingLibrary &)>, then);
        QFETCH(qint64, position);
        LibraryFixture data;
        ReadingLibrary &library = *data.library;
        const ReadingWork chosen = data.beginTyping("en-1a");
        const QUuid id = library.current()->id;
        data.clock.advance(1);
        library.typeLetter(QStringLiteral("a"), false, chosen.segments[0]);
        then(library);
        // Compared at once, without running the event loop, so the delayed write cannot have
        // happened and the step itself must have stored the letter.
        QCOMPARE(data.stored(id).position, position);
    }

    void lettersOutliveTheWindowAndTheSession()
    {
        LibraryFixture data;
        const ReadingWork chosen = data.beginTyping("en-1a");
        const QUuid first = data.library->current()->id;
        data.clock.advance(1);
        // Another work opened: the letters of the first are stored before it.
        data.library->typeLetter(QStringLiteral("a"), false, chosen.segments[0]);
        data.library->start(data.byID("en-1b"));
        QCOMPARE(data.stored(first).position, 1);
        // The child signed out, then the window closed.
        data.library->beginTyping();
        const QUuid second = data.library->current()->id;
        // Here "x" is right, because en-1b is "xyz"; it brings the second session to position 1.
        data.library->typeLetter(QStringLiteral("x"), false, data.byID("en-1b").segments[0]);
        // Turned off while a letter is still waiting: closing must store it even though the window
        // is no longer active.
        data.active = false;
        data.library->closeSession();
        QCOMPARE(data.stored(second).position, 1);
        QCOMPARE(data.library->current(), std::nullopt);
        // The model goes (the window closed mid-typing) before the letters were due.
        data.active = true;
        // The model has to be active again before a session can be opened. The new one reads the
        // first session at position 1, so "b" is the next right letter.
        data.library = data.makeLibrary();
        data.library->reload(data.store);
        data.library->open(chosen, false);
        data.library->beginTyping();
        data.library->typeLetter(QStringLiteral("b"), false, chosen.segments[0]);
        // Nothing closes the session or waits for the delay here, so only the model's destruction
        // can have written position 2.
        data.library.reset();
        QCOMPARE(data.stored(first).position, 2);
    }

    void editorKeysWriteOnlyWhenHeld()
    {
        LibraryFixture data;
        ReadingLibrary &library = *data.library;
        data.chooseChineseInputMethod();
        library.start(data.byID("zh-idiom"));
        library.beginTyping();
        const ReadingSession stored = data.store->readingSessions().first();
        data.clock.advance(1);
        library.noteKey(false);
        // The whole session is compared, not just the position, so an ordinary key may not even
        // change the stored time or revision.
        QCOMPARE(data.store->readingSessions().first(), stored);
        library.noteKey(true);
        // A held key is written immediately, since the mark on the session must not depend on a
        // later save.
        QCOMPARE(data.store->readingSessions().first().disqualified, true);
    }

    void forbiddingTheInputMethodClosesItsSession()
    {
        LibraryFixture data;
        ReadingLibrary &library = *data.library;
        data.chooseChineseInputMethod();
        library.start(data.byID("zh-idiom"));
        library.beginTyping();
        data.clock.advance(5);
        // Forbidding the input method closes the open session that uses it, and the five seconds
        // typed so far are stored with it rather than lost.
        library.setSettings(LearningSettings::make(3, false));
        QCOMPARE(library.current(), std::nullopt);
        QVERIFY(!library.useChineseInputMethod());
        QCOMPARE(data.store->readingSessions().first().seconds, 5.0);

        library.start(data.byID("zh-idiom"));
        library.setSettings(LearningSettings::make(3, false));
        // Started after the ban, this session goes by letters, so applying the same settings again
        // has no reason to close it.
        QVERIFY(library.current());
    }

    void resumableSessionFollowsModeAndLanguage()
    {
        LibraryFixture data;
        ReadingLibrary &library = *data.library;
        library.setSettings(LearningSettings::make(3, std::nullopt));
        library.setLanguageFilter(ReadingLibrary::LanguageFilter::chinese);
        library.setUseChineseInputMethod(true);
        library.start(data.byID("zh-idiom"));
        const QUuid inputMethod = library.current()->id;
        library.closeSession();
        data.clock.advance(1);
        library.setUseChineseInputMethod(false);
        library.start(data.byID("zh-3"));
        const QUuid pinyin = library.current()->id;
        library.closeSession();
        // For Chinese works the argument selects the mode: true finds the letter session, false
        // the one with the input method, whatever mode is chosen at the moment.
        QCOMPARE(library.resumableSession(true)->id, pinyin);
        QCOMPARE(library.resumableSession(false)->id, inputMethod);
        library.setSettings(LearningSettings::make(3, false));
        // With the input method forbidden, false finds nothing, although both Chinese sessions are
        // still stored; it does not fall back to the letter session.
        QCOMPARE(library.resumableSession(false), std::nullopt);
        library.setLanguageFilter(ReadingLibrary::LanguageFilter::english);
        library.start(data.byID("en-1a"));
        const QUuid english = library.current()->id;
        library.closeSession();
        // English works have no such split, so false finds the English session.
        QCOMPARE(library.resumableSession(false)->id, english);
    }

    void finishingAWorkPaysAndListsTheSessionOnce()
    {
        LibraryFixture data;
        ReadingLibrary &library = *data.library;
        const ReadingWork poem = data.byID("en-1c");
        library.start(poem);
        for (qsizetype section = 0; section < poem.segments.size(); ++section) {
            // Each section needs its typing clock started anew before its letters count.
            library.beginTyping();
            data.typeSection(poem.segments[section]);
            ReadingSession copy = *library.current();
            copy.answer(0, 0, poem.segments[section]);
            copy.finishSection(poem);
            library.save(copy);
            if (section + 1 < poem.segments.size()) {
                // Read again from the model instead of going on with the copy saved above, so that
                // the next save starts from the version the model now holds.
                copy = *library.current();
                copy.nextSection(poem);
                library.save(copy);
            }
        }
        const ReadingSession finished = *library.current();
        QVERIFY(finished.finishedAt);
        // Two sections of 2 + 1 tickets, and the completion bonus of a poem.
        QCOMPARE(library.stars(finished.id), 8);
        QCOMPARE(library.awardedStars(), 8);
        // The session was saved several times on the way, yet the list holds it once: a save
        // replaces the earlier entry instead of adding another.
        QCOMPARE(library.sessions().count(finished), 1);
        QCOMPARE(library.sessions().first(), finished);
        QVERIFY(library.finishedWorkIDs().contains(QStringLiteral("en-1c")));
        // Saving the finished session once more must not pay again; the total stays at 8.
        library.save(finished);
        QCOMPARE(library.awardedStars(), 8);
    }

    void closingWhileTheStoreFailsKeepsTheSession()
    {
        LibraryFixture data;
        ReadingLibrary &library = *data.library;
        library.start(data.byID("en-1a"));
        library.beginTyping();
        // Renaming the table makes the store's writes fail without losing any data, and renaming
        // it back below repairs them.
        data.file.executeOutsideStore(QStringLiteral("ALTER TABLE readingSessions RENAME TO readingSessionsAway"));
        library.closeSession();
        QVERIFY(library.error());
        // The session stays open when it could not be stored, so the child's progress is still
        // there for another try.
        QVERIFY(library.current());
        // Cleared by hand so that the last check shows whether the second, successful close
        // reports an error of its own.
        library.setError(std::nullopt);
        data.file.executeOutsideStore(QStringLiteral("ALTER TABLE readingSessionsAway RENAME TO readingSessions"));
        library.closeSession();
        QCOMPARE(library.current(), std::nullopt);
        QCOMPARE(library.error(), std::nullopt);
    }

    void inactiveWindowStoresNothing()
    {
        LibraryFixture data;
        // Switched off only after the fixture has loaded the works, so the refusal comes from the
        // inactive window and not from an empty library.
        data.active = false;
        data.library->start(data.byID("en-1a"));
        QCOMPARE(data.library->current(), std::nullopt);
        QVERIFY(data.store->readingSessions().isEmpty());
    }
};

KIVORA_REGISTER_TEST(ReadingLibraryTest)
#include "ReadingLibraryTest.moc"
