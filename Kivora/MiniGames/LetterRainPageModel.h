#pragma once

#include "Kivora/MiniGames/GamePageModel.h"
#include "Kivora/MiniGames/LetterRainSession.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QVariantList>

namespace kivora {

/// The letter-rain page: starts rounds in the shared session, steps their clock on every
/// frame the page's window draws while a round is playing in the selected tab (`step`,
/// called by the view), feeds them the captured letters,
/// pauses them (button, lost window focus, another tab, a parent verification), settles a
/// finished round with the store once, and reads the best score and the offer of the chosen
/// difficulty while the start card shows. GUI thread.
class LetterRainPageModel : public GamePageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::LetterRainSession *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(int best READ best NOTIFY bestChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    /// The hit effects on show: "id", "lane", "progress", "colorIndex", "start".
    Q_PROPERTY(QVariantList bursts READ bursts NOTIFY burstsChanged)
    /// The uptime of the last clock step; bursts measure their age against it.
    Q_PROPERTY(double uptime READ uptime NOTIFY uptimeChanged)
    Q_PROPERTY(QString accuracyText READ accuracyText NOTIFY accuracyChanged)

public:
    static constexpr double burstSeconds = 0.27;

    struct Burst {
        int id = 0;
        int lane = 0;
        double progress = 0;
        double start = 0;
    };

    explicit LetterRainPageModel(QObject *parent = nullptr);
    ~LetterRainPageModel() override;

    LetterRainSession *session() const { return m_session; }
    void setSession(LetterRainSession *session);
    int best() const { return m_best; }
    bool running() const;
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion);
    const QList<Burst> &burstList() const { return m_bursts; }
    QVariantList bursts() const;
    double uptime() const { return m_uptime; }
    /// "—" before the first letter key, else the whole percentage of hits (truncated).
    QString accuracyText() const;
    static QString accuracyText(int hits, int attempts);

    Q_INVOKABLE void start();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    /// One captured letter key.
    Q_INVOKABLE void pressLetter(const QString &letter, bool repeated);
    Q_INVOKABLE void settle();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void changeDifficulty();
    /// One step of the round's clock: called on every frame while `running`.
    Q_INVOKABLE void step();
    /// The page went away: pauses and forgets the bursts.
    Q_INVOKABLE void leave();
    /// Rereads the offer while the start card shows (a family sync pass finished).
    void refreshQuote() override;

signals:
    void sessionChanged();
    void bestChanged();
    void runningChanged();
    void reduceMotionChanged();
    void burstsChanged();
    void uptimeChanged();
    void accuracyChanged();

protected:
    void activated() override;
    void deactivated() override { pause(); }
    void periodicRefresh() override;

private:
    void followSession();
    void updateRunning();
    void setBest(int best);
    bool readBest(ComputerDifficulty difficulty);
    static bool verificationPending();

    QPointer<LetterRainSession> m_session;
    int m_best = 0;
    bool m_reduceMotion = false;
    QList<Burst> m_bursts;
    double m_uptime = 0;
    bool m_wasRunning = false;
};

} // namespace kivora
