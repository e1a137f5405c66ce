#include "Kivora/ParentCenter/LocalFamilyPanel.h"

#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "KivoraCore/Wallet/WalletTotals.h"

#include <QVariantMap>

#include <algorithm>
#include <chrono>

namespace kivora {

namespace {

/// The reason as the booking button checks it: spaces and tabs do not count, line breaks do.
QString withoutSpaces(const QString &reason)
{
    QString kept = reason;
    kept.remove(QLatin1Char(' ')).remove(QLatin1Char('\t')).remove(QChar(0x3000));
    return kept;
}

} // namespace

LocalFamilyPanel::LocalFamilyPanel(QObject *parent)
    : LocalFamilyPanel(ChildSession::shared(), parent)
{
}

LocalFamilyPanel::LocalFamilyPanel(ChildSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    connect(&m_session, &ChildSession::profilesChanged, this, &LocalFamilyPanel::profileChanged);
    m_dayTurn.setSingleShot(true);
    connect(&m_dayTurn, &QTimer::timeout, this, &LocalFamilyPanel::reload);
}

QString LocalFamilyPanel::profileIDText() const
{
    return m_profileID.isNull() ? QString() : m_profileID.toString(QUuid::WithoutBraces).toUpper();
}

void LocalFamilyPanel::setProfileIDText(const QString &id)
{
    const QUuid profileID(id);
    if (profileID == m_profileID)
        return;
    m_profileID = profileID;
    m_report.reset();
    emit profileChanged();
    emit walletChanged();
    reload();
}

const ChildProfile *LocalFamilyPanel::selectedProfile() const
{
    if (m_profileID.isNull())
        return nullptr;
    for (const ChildProfile &profile : m_session.profiles()) {
        if (profile.id == m_profileID)
            return &profile;
    }
    return nullptr;
}

QString LocalFamilyPanel::today() const
{
    return m_rules.familyDay(Date::now());
}

QString LocalFamilyPanel::balanceLine() const
{
    if (!m_report)
        return {};
    const WalletTotals totals(m_report->events, today());
    return QStringLiteral("心愿券余额 %1 张 · 今日学习获得 %2 张").arg(totals.balance).arg(totals.todayEarned);
}

QString LocalFamilyPanel::rulesLine() const
{
    return QStringLiteral("规则 · 工作日 %1 分钟，周末 %2 分钟，每分钟 %3 张心愿券")
        .arg(m_rules.weekdayMinutes)
        .arg(m_rules.weekendMinutes)
        .arg(m_rules.starPrice);
}

QStringList LocalFamilyPanel::todayEntries() const
{
    QStringList lines;
    if (!m_report)
        return lines;
    const QString day = today();
    // Newest booking first.
    for (auto entry = m_report->events.crbegin(); entry != m_report->events.crend(); ++entry) {
        if (entry->day == day)
            lines.append(entry->displayNote() + QStringLiteral(" · %1 张心愿券").arg(entry->stars));
    }
    return lines;
}

bool LocalFamilyPanel::pausedToday() const
{
    return m_report && WalletEvent::localPauseActive(m_report->events, m_rules, Date::now());
}

QVariantList LocalFamilyPanel::waitingOrders() const
{
    QVariantList orders;
    if (!m_report)
        return orders;
    for (const GiftOrder &order : m_report->orders) {
        if (order.status != GiftOrder::Status::pending)
            continue;
        orders.append(QVariantMap{{QStringLiteral("orderID"), order.id.toString(QUuid::WithoutBraces).toUpper()},
                                  {QStringLiteral("label"), QStringLiteral("当面交付 ") + order.gift.name}});
    }
    return orders;
}

void LocalFamilyPanel::setAmount(int amount)
{
    amount = std::clamp(amount, minimumAmount, maximumAmount);
    if (amount == m_amount)
        return;
    m_amount = amount;
    emit amountChanged();
    emit bookableChanged();
}

void LocalFamilyPanel::setReason(const QString &reason)
{
    if (reason == m_reason)
        return;
    m_reason = reason;
    emit reasonChanged();
    emit bookableChanged();
}

bool LocalFamilyPanel::canBook() const
{
    return m_amount != 0 && !withoutSpaces(m_reason).isEmpty();
}

void LocalFamilyPanel::reload()
{
    perform(nullptr);
}

void LocalFamilyPanel::book()
{
    const qint64 amount = m_amount;
    const QString reason = m_reason;
    const bool booked = perform([amount, reason](TrainingStore &store) {
        store.localAdjustment(amount, reason, QUuid::createUuid(), Date::now());
    });
    if (booked)
        setReason(QString());
}

void LocalFamilyPanel::setContinuousPause(bool on)
{
    if (perform([on](TrainingStore &store) { store.setContinuousViewingPause(on, Date::now()); }) && on)
        stopViewing(QStringLiteral("家长已持续暂停观看"));
}

void LocalFamilyPanel::toggleTodayPause()
{
    const bool pause = !pausedToday();
    if (perform([pause](TrainingStore &store) { store.setLocalViewingPause(pause, Date::now()); }) && pause)
        stopViewing(QStringLiteral("家长暂停了今天的观看"));
}

void LocalFamilyPanel::endViewing()
{
    if (perform([](TrainingStore &store) { store.endViewingLocally(Date::now()); }))
        stopViewing(QStringLiteral("家长结束了本次观看"));
}

void LocalFamilyPanel::handOver(const QString &orderID)
{
    const QUuid order(orderID);
    perform([order](TrainingStore &store) { store.settleGiftOrder(order, std::nullopt, Date::now()); });
}

bool LocalFamilyPanel::perform(const StoreOperation &operation)
{
    ChildProfiles *catalog = m_session.catalog();
    if (!selectedProfile() || !catalog)
        return false;
    bool done = false;
    try {
        const std::shared_ptr<TrainingStore> store = catalog->store(m_profileID);
        if (operation)
            operation(*store);
        done = true;
        readWallet(*store);
        setMessage(QString());
    } catch (const WalletIntegrityFailure &failure) {
        showFailure(failure, true);
    } catch (const std::exception &failure) {
        showFailure(failure, false);
    }
    return done;
}

void LocalFamilyPanel::readWallet(TrainingStore &store)
{
    m_report = store.rewardReport();
    m_rules = store.appliedRules();
    emit walletChanged();
    scheduleDayTurn();
}

void LocalFamilyPanel::scheduleDayTurn()
{
    const QDateTime now = QDateTime::currentDateTime().toTimeZone(m_rules.familyCalendar());
    const QDateTime nextDay = QDateTime(now.date().addDays(1), QTime(0, 0), m_rules.familyCalendar());
    // A second past midnight, so that the new day has surely begun.
    m_dayTurn.start(std::chrono::milliseconds(now.msecsTo(nextDay) + 1000));
}

void LocalFamilyPanel::showFailure(const std::exception &failure, bool integrity)
{
    if (integrity) {
        m_report.reset();
        emit walletChanged();
        if (const ChildProfile *profile = selectedProfile(); profile && !profile->family)
            m_session.checkWallet(m_profileID);
    }
    setMessage(QString::fromUtf8(failure.what()));
}

void LocalFamilyPanel::stopViewing(const QString &message)
{
    if (m_session.selected() != std::optional<QUuid>(m_profileID))
        return;
    RewardPlayer::shared().closeLibraryTabs();
    emit viewingStopped(message);
}

void LocalFamilyPanel::setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

} // namespace kivora
