#pragma once

#include "KivoraCore/Diagnostics/MacDiagnostics.h"
#include "KivoraCore/Trainer/LearningStates.h"
#include "KivoraCore/Trainer/ReadingLibrary.h"
#include "KivoraCore/Training/ProgressSnapshot.h"
#include "KivoraCore/Typing/Lesson.h"
#include "KivoraCore/Typing/PracticeRound.h"
#include "KivoraCore/Wallet/FreeVideoUsage.h"
#include "KivoraCore/Wallet/WalletView.h"
#include "KivoraCore/Wallet/RewardRules.h"
#include "KivoraCore/Wallet/WalletTotals.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class TrainingStore;

/// The model behind a child's learning window: the page showing, the typing course (finger
/// tutorial, warm-up, timed rounds and their results), the child's training database once
/// open, and the reward figures of the reward pages. One per signed-in child and window;
/// lives on the GUI thread. No operation throws: failures land in `error` or
/// `overviewError`.
class Trainer final : public QObject {
    Q_OBJECT
    Q_PROPERTY(Page page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool clearedFinalLesson READ clearedFinalLesson NOTIFY clearedFinalLessonChanged)
    Q_PROPERTY(int level READ level WRITE setLevel NOTIFY levelChanged)
    Q_PROPERTY(QString lastKey READ lastKeyText NOTIFY lastKeyChanged)
    Q_PROPERTY(int strokeNumber READ strokeNumber NOTIFY strokeNumberChanged)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(QString feedback READ feedbackText NOTIFY feedbackChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(QString overviewError READ overviewErrorText NOTIFY overviewErrorChanged)
    Q_PROPERTY(int lessonGrade READ lessonGrade NOTIFY lessonGradeChanged)
    Q_PROPERTY(bool hasStore READ hasStore NOTIFY storeChanged)
    Q_PROPERTY(QString expectedKey READ expectedKey NOTIFY keysChanged)
    Q_PROPERTY(QStringList upcomingKeys READ upcomingKeys NOTIFY keysChanged)
    Q_PROPERTY(QString instruction READ instruction NOTIFY keysChanged)
    // What the typing pages show besides the keys.
    Q_PROPERTY(bool onLessonPage READ onLessonPage NOTIFY pageChanged)
    Q_PROPERTY(QString lessonName READ lessonName NOTIFY lessonChanged)
    Q_PROPERTY(int lessonTargetSpeed READ lessonTargetSpeed NOTIFY lessonChanged)
    Q_PROPERTY(kivora::LearningStates::Round roundState READ roundState NOTIFY roundChanged)
    Q_PROPERTY(double roundElapsed READ roundElapsed NOTIFY roundChanged)
    Q_PROPERTY(QString eligibilityMessage READ eligibilityMessage NOTIFY roundChanged)
    Q_PROPERTY(QVariant roundResult READ roundResult NOTIFY roundChanged)
    Q_PROPERTY(int unlockedLevel READ unlockedLevel NOTIFY progressChanged)
    Q_PROPERTY(QVariantList streaks READ streaks NOTIFY progressChanged)
    Q_PROPERTY(int roundTickets READ roundTickets NOTIFY ticketsChanged)
    Q_PROPERTY(int typingTickets READ typingTickets NOTIFY ticketsChanged)
    // The course's fixed numbers, for the pages' texts.
    Q_PROPERTY(double roundSeconds READ roundSeconds CONSTANT)
    Q_PROPERTY(int finalLevel READ finalLevel CONSTANT)
    Q_PROPERTY(int clearingStreak READ clearingStreak CONSTANT)

public:
    /// The pages of the learning window, in the window's order.
    enum class Page {
        assistant,
        today,
        connectFamily,
        messages,
        typing,
        reading,
        vocabulary,
        dictionary,
        rewards,
        videos,
        games,
        map,
        files,
        tutorial,
        introduction,
        ready,
        practice,
        result,
    };
    Q_ENUM(Page)

    /// Opens (or returns the already open) training database of the signed-in child; throws.
    using ProfileStore = std::function<std::shared_ptr<TrainingStore>()>;
    /// Whether the window still belongs to the sign-in this model was made for.
    using Active = std::function<bool()>;
    /// Makes the reading model with the model's `active` closure.
    using ReadingFactory = std::function<std::unique_ptr<ReadingLibrary>(Active)>;

    /// The five pages of the typing lesson: tutorial, introduction, ready, practice, result.
    static const QSet<Page> &lessonPages();
    /// The fifteen keys of the finger tutorial: the characters of "fjasdkl; fjjfrf".
    static const QStringList &tutorialKeys();
    /// Milliseconds between two round ticks while the practice page shows a round.
    static constexpr int tickMilliseconds = 200;
    /// Active typing time of a round.
    static double roundSeconds() { return PracticeRound::roundSeconds; }
    /// The last lesson's level (5).
    static int finalLevel();
    /// Passed rounds in a row that clear a level (and open the next).
    static int clearingStreak() { return ProgressSnapshot::clearingStreak; }

    /// Opens nothing. Without a factory the reading model is the plain `ReadingLibrary`.
    Trainer(ProfileStore profileStore, Active active, const ReadingFactory &makeReading = {},
            QObject *parent = nullptr);
    ~Trainer() override;

    Page page() const { return m_page; }
    void setPage(Page page);
    const ProgressSnapshot &progress() const { return m_progress; }
    /// Always notifies, then runs the final-lesson check.
    void setProgress(const ProgressSnapshot &progress);
    bool clearedFinalLesson() const { return m_clearedFinalLesson; }
    int level() const { return m_level; }
    /// Clamped to the lesson table (1 to 5).
    void setLevel(int level);
    const std::optional<QString> &lastKey() const { return m_lastKey; }
    int strokeNumber() const { return m_strokeNumber; }
    int index() const { return m_index; }
    const std::optional<PracticeRound> &round() const { return m_round; }
    const std::optional<QString> &feedback() const { return m_feedback; }
    const std::optional<QString> &error() const { return m_error; }
    /// The learning window clears the error when its alert closes.
    void setError(const std::optional<QString> &error);
    const std::shared_ptr<TrainingStore> &store() const { return m_store; }
    bool hasStore() const { return m_store != nullptr; }
    const RewardRules &rules() const { return m_rules; }
    const std::optional<WalletView> &walletView() const { return m_walletView; }
    const WalletTotals &totals() const { return m_totals; }
    const QSet<QString> &pendingOrders() const { return m_pendingOrders; }
    const std::optional<FreeVideoUsage> &freeVideoUsage() const { return m_freeVideoUsage; }
    const std::optional<QString> &overviewError() const { return m_overviewError; }
    int lessonGrade() const { return m_lessonGrade; }
    ReadingLibrary &reading() const { return *m_reading; }
    bool isActive() const { return !m_active || m_active(); }

    /// The child session's wallet check of the selected child when that child has no
    /// family; run when the wallet ledger fails its integrity check. Set by the learning window.
    void setLocalWalletCheck(std::function<void()> check) { m_localWalletCheck = std::move(check); }

    /// The lesson of `level`, adapted to `lessonGrade`.
    Lesson lesson() const;
    /// Levels below the open level are cleared; the final level once passed three in a row.
    Q_INVOKABLE bool hasCleared(int level) const;
    /// The key the child must type now.
    QString expectedKey() const;
    /// The key to type now and the next ones, at most eight.
    QStringList upcomingKeys() const;
    /// The sentence above the keyboard guide.
    QString instruction() const;

    /// Whether the page is one of `lessonPages()`.
    bool onLessonPage() const { return lessonPages().contains(m_page); }
    QString lessonName() const { return lesson().name; }
    int lessonTargetSpeed() const { return lesson().targetSpeed; }
    /// The current round's state; `None` without a round.
    LearningStates::Round roundState() const;
    /// Seconds of active time of the round; 0 without one.
    double roundElapsed() const { return m_round ? m_round->elapsed() : 0; }
    /// Why the round will not count; empty while it counts or without a round.
    QString eligibilityMessage() const;
    /// The finished round's result as a map (id as upper-case text, level, correct,
    /// attempts, eligible, accuracy, speed, passed); undefined before the round finishes.
    QVariant roundResult() const;
    int unlockedLevel() const { return m_progress.unlocked; }
    /// The passed rounds in a row of every level, level 1 first.
    QVariantList streaks() const;
    /// The tickets the reading model's awards hold for the current round's id.
    int roundTickets() const;
    /// The tickets of all typing and reading awards the reading model holds.
    int typingTickets() const;

    /// Opens the training database and reads the typing progress; the failure goes to `error`.
    Q_INVOKABLE void openStore();
    /// Reloads rules, wallet report, totals, free-video usage (and, on the rewards page, the
    /// pending gift orders); the failure goes to `overviewError`. Nothing without a database.
    Q_INVOKABLE void refreshRewards();

    /// Enters the course on the finger tutorial (first time or on request) or the warm-up.
    Q_INVOKABLE void openCourse(bool replayTutorial);
    /// Starts a new timed round of the current lesson and shows the practice page.
    Q_INVOKABLE void startRound();
    /// One key the child typed (one character) and whether the keyboard repeated it.
    Q_INVOKABLE void handleKey(const QString &key, bool isRepeat);
    /// Moves a finished round on the practice page to the result page and saves it.
    Q_INVOKABLE void advance();
    /// Stores the finished round's result and reads the progress back; safe to repeat.
    Q_INVOKABLE void saveResult();

    /// The round tick: brings the round up to the current uptime, then advances.
    Q_INVOKABLE void tick();
    /// Pauses the round at the current uptime (pause button, lost focus, leaving), then
    /// advances: a round whose time ran out meanwhile finishes and is saved.
    Q_INVOKABLE void pauseRound();
    /// Resumes a paused round at the current uptime.
    Q_INVOKABLE void resumeRound();
    /// Drops an unfinished round unstored (the child chose to leave it): it earns nothing,
    /// cannot be resumed, and the practice page gives way to the ready page.
    Q_INVOKABLE void abandonRound();
    /// Records a paste into the practice field of a running round.
    Q_INVOKABLE void markPaste();
    /// A paste on a typing page: a running round will not count, and the child is asked to
    /// press the keys one by one.
    Q_INVOKABLE void handlePaste();

signals:
    void pageChanged();
    void progressChanged();
    void clearedFinalLessonChanged();
    void levelChanged();
    void lastKeyChanged();
    void strokeNumberChanged();
    void indexChanged();
    void roundChanged();
    void feedbackChanged();
    void errorChanged();
    void storeChanged();
    void rulesChanged();
    void walletViewChanged();
    void totalsChanged();
    void pendingOrdersChanged();
    void freeVideoUsageChanged();
    void overviewErrorChanged();
    void lessonGradeChanged();
    /// The expected key, the upcoming keys or the instruction may have changed.
    void keysChanged();
    /// The lesson of `level` for `lessonGrade` may have changed.
    void lessonChanged();
    /// The round or the reading model's awards changed: the tickets shown may have changed.
    void ticketsChanged();

private:
    /// A ledger gained an event: the child's own is read again.
    void walletChanged(const QString &databasePath);
    QString lastKeyText() const { return m_lastKey.value_or(QString()); }
    QString feedbackText() const { return m_feedback.value_or(QString()); }
    QString errorText() const { return m_error.value_or(QString()); }
    QString overviewErrorText() const { return m_overviewError.value_or(QString()); }

    void setClearedFinalLesson(bool cleared);
    void setLastKey(const std::optional<QString> &key);
    void setStrokeNumber(int strokeNumber);
    void setIndex(int index);
    void setRound(std::optional<PracticeRound> round);
    /// The round was changed in place.
    void roundWasChanged();
    void setFeedback(const std::optional<QString> &feedback);
    void setStore(std::shared_ptr<TrainingStore> store);
    void setRules(const RewardRules &rules);
    void setWalletView(std::optional<WalletView> view);
    void setTotals(const WalletTotals &totals);
    void setPendingOrders(const QSet<QString> &orders);
    void setFreeVideoUsage(const std::optional<FreeVideoUsage> &usage);
    void setOverviewError(const std::optional<QString> &error);
    void setLessonGrade(int grade);

    /// Whether the stored history holds three passed final-level rounds in a row.
    static bool historyClearsFinalLesson(TrainingStore &store);
    void loadStore();
    void reloadRewards();
    void typeCorrectKey(const QString &key);
    void completeTutorial();
    /// The tutorial or warm-up keys from the current index, at most `count`.
    QStringList stepKeys(int count) const;
    void reportFailure(MacDiagnostics::Failure kind, const std::exception &failure);
    void updateTicker();

    const ProfileStore m_profileStore;
    const Active m_active;
    const std::unique_ptr<ReadingLibrary> m_reading;
    std::function<void()> m_localWalletCheck;
    QTimer m_ticker;

    Page m_page = Page::today;
    ProgressSnapshot m_progress;
    bool m_clearedFinalLesson = false;
    int m_level = 1;
    std::optional<QString> m_lastKey;
    int m_strokeNumber = 0;
    int m_index = 0;
    std::optional<PracticeRound> m_round;
    std::optional<QString> m_feedback;
    std::optional<QString> m_error;
    std::shared_ptr<TrainingStore> m_store;
    RewardRules m_rules;
    std::optional<WalletView> m_walletView;
    WalletTotals m_totals;
    QSet<QString> m_pendingOrders;
    std::optional<FreeVideoUsage> m_freeVideoUsage;
    std::optional<QString> m_overviewError;
    int m_lessonGrade = 1;
};

} // namespace kivora
