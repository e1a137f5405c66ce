#pragma once

#include "Kivora/DesignSystem/SpeechSynthesizer.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Session/FamilyLink.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Trainer/TrainerStoreLink.h"
#include "KivoraCore/Vocabulary/VocabularyCatalog.h"
#include "KivoraCore/Vocabulary/VocabularyOverview.h"
#include "KivoraCore/Vocabulary/VocabularySession.h"

#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class TrainingStore;

/// The state of the vocabulary page of one visit of the learning window: the word lists,
/// the grade's figures, the round on screen with its feedback and question clock, the
/// shelf filter and the free practice of the word page. Its route comes from the window's
/// history (`setRoute`); moves to another route go out as `navigateRequested`. Every
/// action asks the trainer whether the child is still signed in first, then makes one
/// synchronous call into the child's training store on the GUI thread; a failure puts the
/// store's sentence into `error` and changes nothing else. GUI thread only.
class VocabularyPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::Trainer *trainer READ trainer WRITE setTrainer NOTIFY trainerChanged)
    Q_PROPERTY(int grade READ grade WRITE setGrade NOTIFY gradeChanged)
    Q_PROPERTY(Route route READ route NOTIFY routeChanged)
    Q_PROPERTY(QString routeWord READ routeWord NOTIFY routeChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool sceneActive READ sceneActive WRITE setSceneActive NOTIFY sceneActiveChanged)
    Q_PROPERTY(Content content READ content NOTIFY stateChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString gradeTitle READ gradeTitle NOTIFY gradeChanged)
    // Home.
    Q_PROPERTY(int learned READ learned NOTIFY stateChanged)
    Q_PROPERTY(int due READ due NOTIFY stateChanged)
    Q_PROPERTY(int target READ target NOTIFY gradeChanged)
    Q_PROPERTY(double learnedFraction READ learnedFraction NOTIFY stateChanged)
    Q_PROPERTY(bool inProgress READ inProgress NOTIFY stateChanged)
    Q_PROPERTY(bool canStart READ canStart NOTIFY stateChanged)
    Q_PROPERTY(int earnedToday READ earnedToday NOTIFY stateChanged)
    Q_PROPERTY(QString ticketLine READ ticketLine NOTIFY stateChanged)
    // Round.
    Q_PROPERTY(Stage stage READ stage NOTIFY stateChanged)
    Q_PROPERTY(QString stageBadge READ stageBadge NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap word READ shownWord NOTIFY stateChanged)
    Q_PROPERTY(QString studyButtonTitle READ studyButtonTitle NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap question READ question NOTIFY stateChanged)
    Q_PROPERTY(bool hinted READ hinted NOTIFY stateChanged)
    Q_PROPERTY(bool feedbackCorrect READ feedbackCorrect NOTIFY stateChanged)
    Q_PROPERTY(QString feedbackResponse READ feedbackResponse NOTIFY stateChanged)
    Q_PROPERTY(QString progressMessage READ progressMessage NOTIFY stateChanged)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY stateChanged)
    Q_PROPERTY(QString summaryCounts READ summaryCounts NOTIFY stateChanged)
    Q_PROPERTY(QString summaryTickets READ summaryTickets NOTIFY stateChanged)
    Q_PROPERTY(QString response READ response WRITE setResponse NOTIFY responseChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY responseChanged)
    // My words.
    Q_PROPERTY(bool mistakesOnly READ mistakesOnly WRITE setMistakesOnly NOTIFY stateChanged)
    Q_PROPERTY(QVariantList shelfRows READ shelfRows NOTIFY stateChanged)
    Q_PROPERTY(QString shelfEmptyText READ shelfEmptyText NOTIFY stateChanged)
    Q_PROPERTY(bool practising READ practising NOTIFY stateChanged)
    Q_PROPERTY(int practiceResult READ practiceResult NOTIFY stateChanged)

public:
    /// In the order of the window's vocabulary routes.
    enum class Route { RouteHome, RouteShelf, RouteWord, RouteSession };
    Q_ENUM(Route)
    /// What the content row shows.
    enum class Content { ShowsLoading, ShowsNothing, ShowsHome, ShowsRound, ShowsShelf, ShowsWordPage };
    Q_ENUM(Content)
    enum class Stage { Study, Feedback, Question, Summary };
    Q_ENUM(Stage)

    /// Milliseconds between two refreshes of the home while the window is active.
    static constexpr int refreshMilliseconds = 60000;
    static inline const QString inactiveText = QStringLiteral("请重新打开孩子档案。");

    /// A page that reads its offer again after each family sync pass of `familyLink`.
    explicit VocabularyPageModel(QObject *parent = nullptr, FamilyLink &familyLink = FamilyLink::shared());

    Trainer *trainer() const { return m_storeLink.trainer(); }
    void setTrainer(Trainer *trainer);
    /// Tests: the store and the signed-in check in place of the trainer's. Not owned.
    void setStore(TrainingStore *store) { m_storeLink.setStore(store); }
    void setActiveCheck(std::function<bool()> active) { m_activeCheck = std::move(active); }
    /// Tests: the current date in place of the wall clock's.
    void setNow(std::function<Date()> now) { m_now = std::move(now); }

    int grade() const { return m_grade; }
    void setGrade(int grade);
    QString gradeTitle() const;

    Route route() const { return m_route; }
    QString routeWord() const { return m_routeWord; }
    /// The window's history moved to `route` (with the word id of a word route). The first
    /// route given is taken as it is; later changes drop what the new route does not show.
    Q_INVOKABLE void setRoute(kivora::VocabularyPageModel::Route route, const QString &word = QString());

    bool shown() const { return m_shown; }
    /// On screen: loads; off screen: pauses the question clock.
    void setShown(bool shown);
    bool sceneActive() const { return m_sceneActive; }
    /// The window became active: reloads and resumes the question clock; else pauses it.
    void setSceneActive(bool active);

    Content content() const;
    const std::optional<QString> &error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    const std::optional<VocabularyOverview> &overview() const { return m_overview; }
    const std::optional<VocabularySession> &session() const { return m_session; }
    const std::optional<VocabularyAttempt> &feedback() const { return m_feedback; }

    int learned() const;
    int due() const;
    int target() const;
    double learnedFraction() const;
    bool inProgress() const { return m_overview && m_overview->inProgress; }
    bool canStart() const { return m_overview && m_overview->canStart; }
    int earnedToday() const { return m_overview ? int(m_overview->earnedToday) : 0; }
    QString ticketLine() const;

    Stage stage() const;
    QString stageBadge() const;
    /// The word of the study card, the feedback, the question or the word page.
    QVariantMap shownWord() const;
    QString studyButtonTitle() const;
    /// The question card of the round's current question, or of the free practice.
    QVariantMap question() const;
    bool hinted() const;
    bool feedbackCorrect() const { return m_feedback && m_feedback->correct; }
    QString feedbackResponse() const { return m_feedback ? m_feedback->response : QString(); }
    QString progressMessage() const;
    QString nextTitle() const;
    QString summaryCounts() const;
    QString summaryTickets() const;

    QString response() const { return m_response; }
    void setResponse(const QString &response);
    bool canSubmit() const;
    /// The question clock: banked seconds plus the running stretch, on the uptime clock.
    double elapsedSeconds() const;
    bool clockRunning() const { return m_questionStart.has_value(); }

    bool mistakesOnly() const { return m_mistakesOnly; }
    void setMistakesOnly(bool mistakesOnly);
    /// The practised words of the grade in list order: "id", "spelling", "meaning",
    /// "mastered".
    QVariantList shelfRows() const;
    QString shelfEmptyText() const;
    bool practising() const { return m_practice.has_value() && !m_practiceResult.has_value(); }
    /// -1 before an answer, 0 wrong, 1 right.
    int practiceResult() const { return m_practiceResult ? int(*m_practiceResult) : -1; }

    /// Reloads the word lists and the grade's figures.
    Q_INVOKABLE void load();
    /// The day's round of the grade: resumes or starts it and opens the round.
    Q_INVOKABLE void startOrContinue();
    Q_INVOKABLE void openShelf();
    /// Leaves any round and any practice, reloads and goes home ("完成", "重新载入").
    Q_INVOKABLE void finishRound();
    Q_INVOKABLE void markCardSeen();
    Q_INVOKABLE void useHint();
    /// The question card's answer, exactly as typed or chosen.
    Q_INVOKABLE void submitAnswer(const QString &answer);
    Q_INVOKABLE void nextItem();
    /// A shelf row: notes the look-up in the round and opens the word page.
    Q_INVOKABLE void openWord(const QString &wordID);
    Q_INVOKABLE void startPractice();
    /// Free practice: judged here, stored nowhere, earns nothing.
    Q_INVOKABLE void judgePractice(const QString &answer);
    /// The refresh of the open home (every minute while the window is active).
    Q_INVOKABLE void refreshHome();

signals:
    void trainerChanged();
    void gradeChanged();
    void routeChanged();
    void shownChanged();
    void sceneActiveChanged();
    void stateChanged();
    void responseChanged();
    /// The page asks the window for another of its routes.
    void navigateRequested(kivora::VocabularyPageModel::Route route, const QString &word);
    /// Tickets may have been paid: the window re-reads the wallet.
    void walletChanged();

private:
    TrainingStore *store() const { return m_storeLink.store(); }
    bool isActive() const;
    Date now() const;
    /// Runs `call` on the store after the signed-in check; a failure goes to `error`.
    bool attempt(const std::function<void(TrainingStore &)> &call);
    void reloadState();
    void setError(const std::optional<QString> &error);
    void leaveSession();
    void pauseQuestionClock();
    void resetQuestionClock();
    void startClockIfWaiting();
    void updateRefreshTimer();
    const VocabularyWord *catalogWord(const QString &wordID) const;
    /// The word of the study card at `cardsSeen`, when the catalogue has it.
    const VocabularyWord *studyWord() const;
    const VocabularyWord *feedbackWord() const;
    std::optional<VocabularyQuestion> currentQuestion() const;
    const VocabularyWord *questionWord() const;
    /// Whether the question shown under `key` may be asked by listening: decided when it is
    /// first shown, from whether read-aloud works then, and kept while it stays, so that
    /// the card never changes under the child.
    bool listeningAllowed(const QString &key) const;

    // A shown page loads once the database is there.
    TrainerStoreLink m_storeLink{this, [this] {
                                     if (m_shown)
                                         load();
                                 }};
    std::function<bool()> m_activeCheck;
    std::function<Date()> m_now;
    int m_grade = 1;
    Route m_route = Route::RouteHome;
    QString m_routeWord;
    bool m_routeGiven = false;
    bool m_shown = false;
    bool m_sceneActive = true;

    /// Held while the page lives, so the word lists load once per visit.
    std::shared_ptr<const VocabularyCatalog> m_catalog;
    std::optional<VocabularyOverview> m_overview;
    std::optional<VocabularySession> m_session;
    std::optional<VocabularyAttempt> m_feedback;
    QString m_response;
    std::optional<QString> m_error;
    bool m_mistakesOnly = false;
    std::optional<VocabularyQuestion> m_practice;
    /// Counts the free-practice questions, so each one gets its own listening decision.
    int m_practiceNumber = 0;
    std::optional<bool> m_practiceResult;
    /// The voice that tells whether a listening question would be heard, started with the
    /// page so that it knows before the first question.
    std::unique_ptr<SpeechSynthesizer> m_readAloud;
    mutable std::pair<QString, bool> m_listening;
    std::optional<double> m_questionStart;
    double m_elapsed = 0;
    QTimer m_refresh;
};

} // namespace kivora
