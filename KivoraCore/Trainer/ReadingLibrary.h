#pragma once

#include "KivoraCore/Household/LearningSettings.h"
#include "KivoraCore/Reading/ReadingSession.h"
#include "KivoraCore/Reading/ReadingWork.h"
#include "KivoraCore/Training/TypingAward.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class TrainingStore;

/// The reading model of one learning window: the catalogue in grade order, the child's
/// stored reading sessions and awards, the learning settings that decide the input modes,
/// the catalogue browser's filters, the work of the day, the practice group in progress,
/// the session on the practice page and the hint and error texts the pages show.
///
/// Lives on the GUI thread; store calls are synchronous. No session operation throws: a
/// failure of the store lands in `error` and leaves the session as it was.
///
/// Letters that only move the typing on within a section are stored together, at most
/// `letterStoreMilliseconds` after the first of them, so a key does not wait for a synced
/// write; every other change (a section's last letter, a disqualification, the clock
/// stopping, another session, closing, the model's end) stores them at once.
class ReadingLibrary : public QObject {
    Q_OBJECT

public:
    /// Whether the window still belongs to the sign-in the model was made for.
    using Active = std::function<bool()>;
    /// Monotonic clock seconds for the typing clock.
    using Uptime = std::function<double()>;
    /// The reading catalogue; throws when it failed to load.
    using Catalog = std::function<QList<ReadingWork>()>;

    enum class LanguageFilter { english, chinese };

    /// Grade 1 settings, English, no works and no database. Without `uptime` the platform
    /// clock's uptime runs the typing clock; without `catalog` the works are the catalogue
    /// the program ships.
    explicit ReadingLibrary(Active active, Uptime uptime = {}, Catalog catalog = {}, QObject *parent = nullptr);
    /// Stores letters not stored yet.
    ~ReadingLibrary() override;
    ReadingLibrary(const ReadingLibrary &) = delete;
    ReadingLibrary &operator=(const ReadingLibrary &) = delete;

    // State.
    const QList<ReadingWork> &works() const { return m_works; }
    const QList<ReadingSession> &sessions() const { return m_sessions; }
    const LearningSettings &settings() const { return m_settings; }
    /// Every assignment, equal or not, closes an input-method session the settings no
    /// longer allow and refreshes the work of the day.
    void setSettings(const LearningSettings &settings);
    LanguageFilter languageFilter() const { return m_languageFilter; }
    /// Every assignment, equal or not, drops a kind filter of the other language.
    void setLanguageFilter(LanguageFilter filter);
    bool useChineseInputMethod() const { return m_useChineseInputMethod; }
    void setUseChineseInputMethod(bool use);
    const std::optional<ReadingWork> &recommended() const { return m_recommended; }
    const QList<TypingAward> &awards() const { return m_awards; }
    void setAwards(const QList<TypingAward> &awards);
    /// Catalogue browser filters: grade and term 0 mean all; no category means every kind.
    qint64 grade() const { return m_grade; }
    void setGrade(qint64 grade);
    qint64 term() const { return m_term; }
    void setTerm(qint64 term);
    const std::optional<ReadingKind> &category() const { return m_category; }
    void setCategory(const std::optional<ReadingKind> &category);
    const QList<ReadingWork> &upcoming() const { return m_upcoming; }
    qint64 targetLength() const { return m_targetLength; }
    const std::optional<ReadingSession> &current() const { return m_current; }
    bool hasCurrentSession() const { return m_current.has_value(); }
    const QString &feedback() const { return m_feedback; }
    const std::optional<QString> &error() const { return m_error; }
    /// The pages clear the error when the child dismisses it.
    void setError(const std::optional<QString> &error);
    const std::shared_ptr<TrainingStore> &store() const { return m_store; }

    // Derived values.
    /// The system input method may be used: the parent's choice, else grade 3 or more.
    bool inputMethodAllowed() const;
    /// Works without a curriculum and works of the settings' grade, in order.
    QList<ReadingWork> gradeWorks(const QList<ReadingWork> &works) const;
    QList<ReadingWork> languageWorks() const;
    QList<ReadingWork> browseWorks() const;
    bool matchesGradeAndTerm(const ReadingWork &work) const;
    QSet<QString> finishedWorkIDs() const;
    qint64 awardedStars() const;
    /// The tickets of a session's sections.
    qint64 stars(const QUuid &session) const;

    // Loading.
    /// Takes the child's open store, the catalogue, the stored sessions and awards, then the
    /// work of the day. Throws the catalogue's failure and the store's read failures.
    void reload(const std::shared_ptr<TrainingStore> &store);
    /// Recomputes the work of the day, kept by the store for the rest of the family day.
    void refreshDailyWorks();

    // Sessions.
    /// Begins practising `work`: the pace from the history, the practice group, then `open`.
    void start(const ReadingWork &work);
    /// Resumes the newest unfinished session of `work` in the mode, or makes a new one.
    void open(const ReadingWork &work, bool inputMethod);
    /// Opens the next work of the practice group.
    void startNextInGroup(bool inputMethod);
    /// The session the quick start offers to continue.
    std::optional<ReadingSession> resumableSession(bool pinyinUnlocked) const;
    std::optional<ReadingWork> work(const ReadingSession &session) const;
    /// Stores `session` as the next version and makes it current; a session in its result
    /// also refreshes the awards. Nothing changes when the store fails. When the store
    /// already holds a newer version (saved by another window, say), the sessions are read
    /// again, the stored version becomes current and the error says so.
    void save(const ReadingSession &session);

    // Typing on the practice page.
    void beginTyping();
    void typeLetter(const QString &character, bool isRepeat, const ReadingSegment &segment);
    void noteKey(bool isRepeat);
    void notePaste();
    void submitCommitted(const QString &text, const ReadingSegment &segment);
    void tick();
    /// Stops a running typing clock and stores the session.
    void advanceCurrentSession();
    /// Stops the clock, stores, and closes the session unless an error is shown.
    void closeSession();

    /// Hint under the typing panel after a wrong letter.
    static QString wrongLetterHint();
    /// Hint after a paste.
    static QString pasteHint();
    /// The error after a save that found a newer version stored.
    static QString newerSessionSentence() { return QStringLiteral("这篇阅读已有更新的进度，已为你载入最新进度。"); }
    /// Longest time a typed letter stays in memory only.
    static constexpr int letterStoreMilliseconds = 2000;

signals:
    void worksChanged();
    void sessionsChanged();
    void settingsChanged();
    void languageFilterChanged();
    void useChineseInputMethodChanged();
    void recommendedChanged();
    void awardsChanged();
    void filtersChanged();
    void upcomingChanged();
    void targetLengthChanged();
    void currentChanged();
    void feedbackChanged();
    void errorChanged();

private:
    bool isActive() const { return !m_active || m_active(); }
    double uptime() const;
    bool isRunning() const;
    /// `save` without the window check: the version goes to the store.
    void store(const ReadingSession &session);
    /// Keeps `typed` as current and stores it with the letters that follow it.
    void keepLetters(const ReadingSession &typed);
    /// Stores the letters `current` holds beyond the stored version, if any.
    void storeLetters();
    void setCurrent(const std::optional<ReadingSession> &session);
    /// The store refused `refused` for a newer stored version: shows that one.
    void showNewerStoredSession(const ReadingSession &refused);
    void setFeedback(const QString &feedback);
    void setRecommended(const std::optional<ReadingWork> &work);
    void setUpcoming(const QList<ReadingWork> &upcoming);
    void applySettings();
    void dropMismatchedCategory();
    bool matchesLanguage(const ReadingWork &work) const;

    Active m_active;
    Uptime m_uptime;
    Catalog m_catalog;
    QList<ReadingWork> m_works;
    QList<ReadingSession> m_sessions;
    LearningSettings m_settings;
    LanguageFilter m_languageFilter = LanguageFilter::english;
    bool m_useChineseInputMethod = false;
    std::optional<ReadingWork> m_recommended;
    QList<TypingAward> m_awards;
    qint64 m_grade = 0;
    qint64 m_term = 0;
    std::optional<ReadingKind> m_category;
    QList<ReadingWork> m_upcoming;
    qint64 m_targetLength = 60;
    std::optional<ReadingSession> m_current;
    QString m_feedback;
    std::optional<QString> m_error;
    std::shared_ptr<TrainingStore> m_store;
    bool m_unstoredLetters = false;
    QTimer m_letterStore;
};

} // namespace kivora
