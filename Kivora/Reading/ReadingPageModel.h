#pragma once

#include "KivoraCore/Reading/PassageWindow.h"
#include "KivoraCore/Trainer/ReadingLibrary.h"
#include "KivoraCore/Trainer/Trainer.h"

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace kivora {

/// The reading page of the learning window over the window's reading model: which of the
/// practice view, a work's page and the catalogue shows, every text and figure those show,
/// and the operations behind their controls. Holds no practice data: everything comes from
/// `ReadingLibrary` and every control goes through it. Its own view state is the shelf
/// switch, the committed text and composing flag of the input-method editor and the
/// translation disclosure, reset as the open session moves on. GUI thread.
class ReadingPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::Trainer *trainer READ trainer WRITE setTrainer NOTIFY trainerChanged)
    Q_PROPERTY(bool pinyinUnlocked READ pinyinUnlocked WRITE setPinyinUnlocked NOTIFY pinyinUnlockedChanged)
    Q_PROPERTY(int routeKind READ routeKind WRITE setRouteKind NOTIFY routeChanged)
    Q_PROPERTY(QString routeWorkID READ routeWorkID WRITE setRouteWorkID NOTIFY routeChanged)
    // View state.
    Q_PROPERTY(bool shelfOnly READ shelfOnly WRITE setShelfOnly NOTIFY shelfOnlyChanged)
    Q_PROPERTY(QString committed READ committed WRITE setCommitted NOTIFY committedChanged)
    Q_PROPERTY(bool composing READ composing WRITE setComposing NOTIFY composingChanged)
    Q_PROPERTY(bool translation READ translation WRITE setTranslation NOTIFY translationChanged)
    // Frame and practice view: each value is announced only when it differs, so a key
    // re-evaluates only the bindings of what it changed.
    Q_PROPERTY(bool chinese READ chinese NOTIFY chineseChanged)
    Q_PROPERTY(int content READ content NOTIFY contentChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(QVariantMap practice READ practice NOTIFY practiceChanged)
    Q_PROPERTY(int phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QVariantMap typing READ typing NOTIFY typingChanged)
    /// The typing position in the shown section, which the English passage follows.
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(QVariantMap quiz READ quiz NOTIFY quizChanged)
    Q_PROPERTY(QVariantMap result READ result NOTIFY resultChanged)
    // Work page.
    Q_PROPERTY(QVariantMap workPage READ workPage NOTIFY changed)
    // Catalogue page.
    Q_PROPERTY(QVariantMap catalog READ catalog NOTIFY changed)
    /// The locked page's preview: the language's kinds with their first three works.
    Q_PROPERTY(QVariantList previewKinds READ previewKinds NOTIFY changed)
    Q_PROPERTY(QVariantList gridWorks READ gridWorks NOTIFY changed)
    Q_PROPERTY(int grade READ grade WRITE setGrade NOTIFY changed)
    Q_PROPERTY(int term READ term WRITE setTerm NOTIFY changed)
    /// -1 for every kind, else a `ReadingKind` value.
    Q_PROPERTY(int category READ category WRITE setCategory NOTIFY changed)
    Q_PROPERTY(bool useChineseInputMethod READ useChineseInputMethod WRITE setUseChineseInputMethod NOTIFY changed)

public:
    enum Content { Practice, WorkPage, Catalog };
    Q_ENUM(Content)
    /// The reading routes, as `ReadingRoute::Case`.
    enum RouteKind { CatalogRoute, WorkRoute, RunRoute };
    Q_ENUM(RouteKind)
    /// How the Chinese practice-mode card lets a child type: by pinyin letters only, by a
    /// choice of both, or by the input method only.
    enum ChineseModeOffer { PinyinOnly, Picker, InputMethodOnly };
    Q_ENUM(ChineseModeOffer)

    explicit ReadingPageModel(QObject *parent = nullptr);

    Trainer *trainer() const { return m_trainer; }
    void setTrainer(Trainer *trainer);
    /// Tests hand the model directly. Not owned.
    void setLibrary(ReadingLibrary *library);
    ReadingLibrary *library() const { return m_library; }
    bool pinyinUnlocked() const { return m_pinyinUnlocked; }
    void setPinyinUnlocked(bool unlocked);
    int routeKind() const { return m_routeKind; }
    void setRouteKind(int kind);
    const QString &routeWorkID() const { return m_routeWorkID; }
    void setRouteWorkID(const QString &id);

    bool shelfOnly() const { return m_shelfOnly; }
    void setShelfOnly(bool shelfOnly);
    const QString &committed() const { return m_committed; }
    void setCommitted(const QString &text);
    bool composing() const { return m_composing; }
    void setComposing(bool composing);
    bool translation() const { return m_translation; }
    void setTranslation(bool open);

    bool chinese() const;
    int content() const { return int(contentShown()); }
    Content contentShown() const;
    QString errorText() const;

    QVariantMap practice() const;
    int phase() const;
    QVariantMap typing() const;
    qint64 position() const;
    QVariantMap quiz() const;
    QVariantMap result() const;
    QVariantMap workPage() const;
    QVariantMap catalog() const;
    QVariantList previewKinds() const;
    QVariantList gridWorks() const;
    int grade() const;
    void setGrade(int grade);
    int term() const;
    void setTerm(int term);
    int category() const;
    void setCategory(int category);
    bool useChineseInputMethod() const;
    void setUseChineseInputMethod(bool use);

    /// The shown English window as rich text, its highlighted word in `markInk`; the same
    /// for every key within the window.
    Q_INVOKABLE QString englishPassageText(const QColor &markInk) const;
    /// The section typed with the input method, its wrong characters in `red`.
    Q_INVOKABLE QString comparisonText(const QColor &red) const;

    // Practice controls.
    Q_INVOKABLE void beginTyping();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void tick();
    Q_INVOKABLE void typeLetter(const QString &character, bool isRepeat);
    Q_INVOKABLE void noteKey(bool isRepeat);
    Q_INVOKABLE void notePaste();
    /// "提交上屏文字": hands the committed text over; the editor empties once the position moved.
    Q_INVOKABLE void submitCommitted();
    Q_INVOKABLE void chooseAnswer(int question, int choice);
    Q_INVOKABLE void submitAnswers();
    Q_INVOKABLE void nextSection();
    Q_INVOKABLE void startNextInGroup();
    /// "查看我的书架".
    Q_INVOKABLE void showShelf();
    Q_INVOKABLE void selectInputMode(bool inputMethod);
    /// The page left the screen or the window stopped being the active one.
    Q_INVOKABLE void pageHidden();

    // Catalogue controls.
    /// A work card: starts practice in the library, opens the work's page on the shelf.
    Q_INVOKABLE void openWorkCard(const QString &workID);
    /// "再练一次" on a work's page.
    Q_INVOKABLE void practiseRouteWork();
    Q_INVOKABLE void continueSession();
    Q_INVOKABLE void startRecommended();
    Q_INVOKABLE void resetFilters();
    Q_INVOKABLE void dismissError();

    /// The percentage with one decimal in the user's locale ("95.3%").
    static QString accuracyText(double accuracy);
    /// Rounded to the nearest whole number, halves away from zero.
    static qint64 speedValue(double speed);
    /// The ticket values of a section and of a right answer in force: 2 and 1 without rules.
    static std::pair<qint64, qint64> ticketValues(TrainingStore *store);

signals:
    void trainerChanged();
    void pinyinUnlockedChanged();
    void routeChanged();
    void shelfOnlyChanged();
    void committedChanged();
    void composingChanged();
    void translationChanged();
    /// Any value of the work page and the catalogue may have changed.
    void changed();
    void chineseChanged();
    void contentChanged();
    void errorChanged();
    void practiceChanged();
    void phaseChanged();
    void typingChanged();
    void positionChanged();
    void quizChanged();
    void resultChanged();
    /// The page asks the window for a reading route (`RouteKind`, with the work's id).
    void navigateRequested(int kind, const QString &workID);

private:
    /// The frame's and the practice view's values as last announced.
    struct Shown {
        bool chinese = false;
        int content = Catalog;
        QString error;
        QVariantMap practice;
        int phase = -1;
        QVariantMap typing;
        qint64 position = 0;
        QVariantMap quiz;
        QVariantMap result;
    };

    /// A section as split into windows: every key reads its windows, which stay the same
    /// while the section is typed.
    struct SplitSection {
        ReadingSegment section;
        qint64 windowSize = 0;
        bool inputMethod = false;
        QList<PassageWindow> windows;
    };

    void followLibrary();
    void sessionMoved();
    /// Announces whatever any value may have changed from.
    void refresh();
    /// Announces the values that differ from the last announced ones. The practice heading
    /// depends on which section of which work is open, never on the typing in it, so keys
    /// leave it alone (`practiceToo` false).
    void announce(bool practiceToo);
    template <class Value>
    void announceIfChanged(Value &shown, Value now, void (ReadingPageModel::*signal)());
    const ReadingSession *session() const;
    std::optional<ReadingWork> currentWork() const;
    std::optional<ReadingSegment> shownSection() const;
    std::optional<ReadingWork> workByID(const QString &id) const;
    bool inputMethodAllowed() const;
    QList<PassageWindow> windows() const;
    std::optional<PassageWindow> shownWindow() const;
    QList<ReadingWork> languageWorks() const;
    std::optional<ReadingWork> quickStartWork() const;
    QVariantMap workCard(const ReadingWork &work, bool finished) const;
    /// The Chinese practice-mode card: "state" (the offer's name, "pinyinOnly" …) and
    /// "stateValue" (the offer as QML compares it), "text", "instruction"; empty in English.
    QVariantMap chineseModeCard() const;
    QVariantMap quickStart() const;
    QVariantList kindShelf() const;
    QVariantList pastResults(const ReadingWork &work) const;
    /// Applies a session rule to a copy of the open session and stores it.
    template <class Operation>
    void updateSession(Operation operation);

    QPointer<Trainer> m_trainer;
    QPointer<ReadingLibrary> m_library;
    QList<QMetaObject::Connection> m_connections;
    bool m_pinyinUnlocked = false;
    int m_routeKind = CatalogRoute;
    QString m_routeWorkID;
    bool m_shelfOnly = false;
    QString m_committed;
    bool m_composing = false;
    bool m_translation = false;
    // The open session as last seen, for the view state's reactions.
    std::optional<QUuid> m_seenSession;
    std::optional<qint64> m_seenSection;
    std::optional<ReadingPhase> m_seenPhase;
    std::optional<bool> m_seenInputMethod;
    Shown m_shown;
    mutable std::optional<SplitSection> m_split;
};

} // namespace kivora
