#pragma once

#include "Kivora/Learning/LearningWindowFollower.h"
#include "KivoraCore/Household/LearningSettings.h"
#include "KivoraCore/Trainer/LearningStates.h"
#include "KivoraCore/Training/ProgressSnapshot.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

class ChildSession;
class UserDefaults;

/// What the today page shows of the learning window: the greeting, today's route and its
/// recommended step, the ticket figures and the parent's latest reward or deduction, with
/// the two per-child stored choices (route card hidden, notice put away). Keeps no state
/// of its own beside those stored values. GUI thread only.
class TodayOverview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::TrainingViewState *viewState READ viewState WRITE setViewState NOTIFY viewStateChanged)
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed)
    Q_PROPERTY(qint64 todayEarned READ todayEarned NOTIFY changed)
    Q_PROPERTY(qint64 learningCap READ learningCap NOTIFY changed)
    Q_PROPERTY(qint64 balance READ balance NOTIFY changed)
    Q_PROPERTY(QString ticketText READ ticketText NOTIFY changed)
    Q_PROPERTY(double ticketFraction READ ticketFraction NOTIFY changed)
    Q_PROPERTY(kivora::LearningStates::Page recommendedPage READ recommendedPage NOTIFY changed)
    Q_PROPERTY(bool routeGuideHidden READ routeGuideHidden WRITE setRouteGuideHidden NOTIFY changed)
    Q_PROPERTY(bool hasPraise READ hasPraise NOTIFY changed)
    Q_PROPERTY(QString praiseText READ praiseText NOTIFY changed)
    Q_PROPERTY(QString praiseNote READ praiseNote NOTIFY changed)

public:
    /// "早上好" (5 to 10 o'clock), "中午好" (11 to 13), "下午好" (14 to 17), else "晚上好".
    static QString greeting(int hour);
    /// Today's tickets over the daily cap (a cap below 2 counts as 1), from 0 to 1.
    static double ticketFraction(qint64 todayEarned, qint64 learningCap);
    /// Reading when reading or Chinese follow-typing is open, else typing.
    static Trainer::Page recommendedPage(const std::optional<LearningSettings> &learning,
                                         const ProgressSnapshot &progress);
    /// The stored-value keys of one child: "guide.routeHidden." and "reward.praise." followed
    /// by the profile's id as upper-case UUID text.
    static QString routeHiddenKey(const QUuid &profile);
    static QString dismissedPraiseKey(const QUuid &profile);

    explicit TodayOverview(QObject *parent = nullptr);
    /// An overview over `session`'s profiles and `defaults` (the program's for QML).
    TodayOverview(ChildSession &session, UserDefaults &defaults, QObject *parent);

    TrainingViewState *viewState() const { return m_follower.viewState(); }
    void setViewState(TrainingViewState *viewState);

    /// The greeting word of the present hour.
    QString greeting() const;
    qint64 todayEarned() const;
    qint64 learningCap() const;
    qint64 balance() const;
    /// "今日攒券 3 / 60 张".
    QString ticketText() const;
    double ticketFraction() const { return ticketFraction(todayEarned(), learningCap()); }
    LearningStates::Page recommendedPage() const;
    bool routeGuideHidden() const;
    void setRouteGuideHidden(bool hidden);
    bool hasPraise() const { return praise().has_value(); }
    QString praiseText() const;
    QString praiseNote() const;

    /// "收好": the notice's event is put away for this child.
    Q_INVOKABLE void dismissPraise();

signals:
    void viewStateChanged();
    /// Anything the page shows may have changed.
    void changed();

private:
    const Trainer *model() const;
    QUuid profileID() const;
    std::optional<WalletEvent> praise() const;

    ChildSession &m_session;
    UserDefaults &m_defaults;
    LearningWindowFollower m_follower;
};

} // namespace kivora
