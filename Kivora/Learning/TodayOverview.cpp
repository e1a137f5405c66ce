/*
 * Computes the today page's values on each read from three sources: the window's model, the
 * child's profile in the session and the stored choices in UserDefaults. Changes in the model, the
 * profiles or the stored choices all end in the one changed signal, after which QML reads the
 * properties again. Without a model or a profile the getters fall back to zeros, default rules or
 * empty text, so the page can be drawn before a child is loaded.
 */
#include "Kivora/Learning/TodayOverview.h"

#include "Kivora/Learning/LearningUnlocks.h"
#include "Kivora/Learning/ParentRewardNotice.h"
#include "Kivora/Learning/TrainingViewState.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QDateTime>
#include <algorithm>

namespace kivora {

namespace {

QString profileKeySuffix(const QUuid &profile)
{
    return uuidText(profile);
}

} // namespace

QString TodayOverview::greeting(int hour)
{
    if (hour >= 5 && hour <= 10)
        return QStringLiteral("早上好");
    if (hour >= 11 && hour <= 13)
        return QStringLiteral("中午好");
    if (hour >= 14 && hour <= 17)
        return QStringLiteral("下午好");
    // Takes the hours left over on both sides of midnight, 18 to 23 and 0 to 4.
    return QStringLiteral("晚上好");
}

double TodayOverview::ticketFraction(qint64 todayEarned, qint64 learningCap)
{
    // Keeps the divisor at 1 or more, so a cap of 0 cannot divide by zero. Earning 3 of 60 gives
    // 0.05, and 75 of 60 is clamped to 1.
    const qint64 cap = learningCap < 2 ? 1 : learningCap;
    return std::clamp(double(todayEarned) / double(cap), 0.0, 1.0);
}

Trainer::Page TodayOverview::recommendedPage(const std::optional<LearningSettings> &learning,
                                             const ProgressSnapshot &progress)
{
    const bool open = LearningUnlocks::reading(learning, progress) || LearningUnlocks::inputMethod(learning);
    return open ? Trainer::Page::reading : Trainer::Page::typing;
}

QString TodayOverview::routeHiddenKey(const QUuid &profile)
{
    return QStringLiteral("guide.routeHidden.") + profileKeySuffix(profile);
}

QString TodayOverview::dismissedPraiseKey(const QUuid &profile)
{
    return QStringLiteral("reward.praise.") + profileKeySuffix(profile);
}

TodayOverview::TodayOverview(QObject *parent)
    : TodayOverview(ChildSession::shared(), UserDefaults::standard(), parent)
{
}

// The follower relays the listed Trainer signals of the window's current model through the
// callback, so they need no separate connections here.
TodayOverview::TodayOverview(ChildSession &session, UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_defaults(defaults)
    , m_follower(this,
                 {&Trainer::progressChanged, &Trainer::totalsChanged, &Trainer::rulesChanged,
                  &Trainer::walletViewChanged},
                 [this] { emit changed(); })
{
    // Profiles belong to the session, not the model, so the follower does not report them;
    // recommendedPage depends on their learning settings.
    connect(&m_session, &ChildSession::profilesChanged, this, &TodayOverview::changed);
}

void TodayOverview::setViewState(TrainingViewState *viewState)
{
    if (m_follower.setViewState(viewState))
        emit viewStateChanged();
}

const Trainer *TodayOverview::model() const
{
    return m_follower.model();
}

QUuid TodayOverview::profileID() const
{
    // Null without a view state, and also when the text is not a valid UUID. The stored choices
    // below treat null as no child.
    return viewState() ? QUuid(viewState()->profileIDText()) : QUuid();
}

QString TodayOverview::greeting() const
{
    return greeting(Date::now().toDateTime().toLocalTime().time().hour());
}

qint64 TodayOverview::todayEarned() const
{
    return model() ? model()->totals().todayEarned : 0;
}

qint64 TodayOverview::learningCap() const
{
    // Without a model the cap comes from default-constructed rules, so ticketText still shows a
    // daily goal.
    return model() ? model()->rules().learningCap : RewardRules().learningCap;
}

qint64 TodayOverview::balance() const
{
    return model() ? model()->totals().balance : 0;
}

QString TodayOverview::ticketText() const
{
    return QStringLiteral("今日攒券 %1 / %2 张").arg(todayEarned()).arg(learningCap());
}

LearningStates::Page TodayOverview::recommendedPage() const
{
    const ProgressSnapshot progress = model() ? model()->progress() : ProgressSnapshot();
    // Looked up on each call, so edited settings take effect at the next read. A missing profile
    // is passed on as missing settings.
    const auto profile = LearningUnlocks::profile(m_session, profileID());
    return LearningStates::Page(recommendedPage(profile ? profile->learning : std::nullopt, progress));
}

bool TodayOverview::routeGuideHidden() const
{
    return !profileID().isNull() && m_defaults.boolValue(routeHiddenKey(profileID()));
}

void TodayOverview::setRouteGuideHidden(bool hidden)
{
    // Without a child there is no key to write to. Stopping on an equal value also avoids a
    // needless changed signal when QML writes back what it just read.
    if (profileID().isNull() || hidden == routeGuideHidden())
        return;
    m_defaults.set(routeHiddenKey(profileID()), hidden);
    emit changed();
}

std::optional<WalletEvent> TodayOverview::praise() const
{
    if (!model() || profileID().isNull())
        return std::nullopt;
    // One event id is stored per child, the last one put away, and it is passed along with the
    // wallet so the notice can take it into account.
    return ParentRewardNotice::shown(model()->walletView(), m_defaults.string(dismissedPraiseKey(profileID())));
}

QString TodayOverview::praiseText() const
{
    const std::optional<WalletEvent> event = praise();
    return event ? ParentRewardNotice::amountText(event->stars) : QString();
}

QString TodayOverview::praiseNote() const
{
    const std::optional<WalletEvent> event = praise();
    return event ? event->note : QString();
}

void TodayOverview::dismissPraise()
{
    // Stores the id of the event shown at this moment, replacing the earlier one. With no notice
    // on show nothing is written or signalled.
    if (const std::optional<WalletEvent> event = praise()) {
        m_defaults.set(dismissedPraiseKey(profileID()), event->id);
        emit changed();
    }
}

} // namespace kivora
