/*
 * Presents the wallet, the gift catalogue and the purchase dialog of a learning window to QML. The
 * getters compute from the current Trainer on each call, and the follower turns changes of the
 * window or its model into walletChanged. A purchase goes from pickMinutes or pickGift through
 * confirm to buy, which waits for the rules check, lets exchange write to the store and ends in
 * finishPurchase. m_busy spans that whole path and keeps m_purchase from being replaced or
 * cancelled meanwhile.
 */
#include "Kivora/Learning/RewardDashboardModel.h"

#include "Kivora/Learning/RewardDashboardRows.h"
#include "Kivora/Learning/TrainingViewState.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Wallet/GiftOrder.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/Cloud/CloudError.h"

namespace kivora {

namespace {

/// The purchase runs on without its caller waiting for it; it ends by itself.
void startDetachedPurchase(QCoro::Task<> purchase)
{
    Q_UNUSED(purchase);
}

} // namespace

RewardDashboardModel::ProgramServices &RewardDashboardModel::programServices()
{
    // One instance for the whole program, made on first use. The QML constructor copies from it,
    // so services set later do not reach models that already exist.
    static ProgramServices services;
    return services;
}

void RewardDashboardModel::setProgramServices(ProgramServices services)
{
    programServices() = std::move(services);
}

RewardDashboardModel::RewardDashboardModel(QObject *parent)
    : RewardDashboardModel(ChildSession::shared(),
                           programServices().checkRules ? programServices().checkRules
                                                        : RewardRulesAssignment::onThisComputer(ChildSession::shared()),
                           parent)
{
    // Assigned in the body because a delegating constructor cannot initialise members itself.
    // Models made through the other constructor have no sync request.
    m_requestFamilySync = programServices().requestFamilySync;
}

RewardDashboardModel::RewardDashboardModel(ChildSession &session, RewardRulesAssignment::Check checkRules,
                                           QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_checkRules(std::move(checkRules))
    , m_follower(this,
                 {&Trainer::rulesChanged, &Trainer::totalsChanged, &Trainer::walletViewChanged,
                  &Trainer::pendingOrdersChanged},
                 [this] { emit walletChanged(); })
{
    // The purchase texts depend on the balance, so every wallet change has to refresh them as
    // well.
    connect(this, &RewardDashboardModel::walletChanged, this, &RewardDashboardModel::purchaseChanged);
    connect(this, &RewardDashboardModel::walletChanged, this, &RewardDashboardModel::dropSettledOrderMessage);
}

void RewardDashboardModel::setViewState(TrainingViewState *viewState)
{
    // The follower has already called back by now, so walletChanged is emitted before
    // viewStateChanged.
    if (m_follower.setViewState(viewState))
        emit viewStateChanged();
}

qint64 RewardDashboardModel::balance() const
{
    return model() ? model()->totals().balance : 0;
}

qint64 RewardDashboardModel::watchable() const
{
    // A blocked day shows 0 even when time is banked; bankedText still reports the full amount.
    if (!model() || blockReason())
        return 0;
    return model()->totals().watchableSeconds(model()->rules(), Date::now());
}

qint64 RewardDashboardModel::redeemable() const
{
    return model() ? model()->totals().redeemableMinutes(model()->rules(), Date::now()) : 0;
}

std::optional<QString> RewardDashboardModel::blockReason() const
{
    // Nothing can mean that viewing is allowed or that no wallet is loaded, so callers needing the
    // difference must check the model themselves.
    if (!model() || !model()->walletView())
        return std::nullopt;
    return WalletEvent::viewingBlockReason(model()->walletView()->dayEvents, model()->rules(),
                                           hasLibraryVideos(), Date::now());
}

bool RewardDashboardModel::hasLibraryVideos() const
{
    return viewState() && viewState()->hasOwnLibraryVideos();
}

QString RewardDashboardModel::balanceText() const
{
    return QStringLiteral("%1 张").arg(balance());
}

QString RewardDashboardModel::watchableText() const
{
    return RewardDashboardRows::duration(watchable());
}

QString RewardDashboardModel::bankedText() const
{
    return RewardDashboardRows::duration(model() ? model()->totals().seconds : 0);
}

QString RewardDashboardModel::redeemedText() const
{
    return RewardDashboardRows::duration(model() ? model()->totals().redeemedSeconds : 0);
}

QString RewardDashboardModel::ruleText() const
{
    // Without a model the text falls back to the default rules, so the page has a complete
    // sentence before the window is attached.
    const RewardRules rules = model() ? model()->rules() : RewardRules();
    return QStringLiteral("每 %1 张心愿券可兑换 1 分钟观看时间（工作日上限 %2 分钟，周末 %3 分钟）。"
                          "也可以把喜欢的礼品设为心愿，攒够券就能兑换。")
        .arg(rules.starPrice)
        .arg(rules.weekdayMinutes)
        .arg(rules.weekendMinutes);
}

QString RewardDashboardModel::savedForLaterText() const
{
    const qint64 banked = model() ? model()->totals().seconds : 0;
    const qint64 shown = watchable();
    // Both values are in seconds. With 1800 banked and 1200 watchable, the text reports 600 left;
    // on a blocked day watchable is 0 and all 1800 are reported. Equal values need no text.
    if (shown >= banked)
        return QString();
    return QStringLiteral("另有 %1 留到以后看").arg(RewardDashboardRows::duration(banked - shown));
}

QString RewardDashboardModel::minutesSubtitle() const
{
    const qint64 price = model() ? model()->rules().starPrice : RewardRules().starPrice;
    return QStringLiteral("每分钟 %1 张心愿券 · 最多可兑 %2 分钟").arg(price).arg(redeemable());
}

QVariantList RewardDashboardModel::minuteOptions() const
{
    const qint64 price = model() ? model()->rules().starPrice : RewardRules().starPrice;
    // The reason, the limit and the price are worked out once, so all options of one list rest on
    // the same rules.
    const std::optional<QString> blocked = blockReason();
    const qint64 canRedeem = redeemable();
    QVariantList options;
    for (const qint64 minutes : RewardDashboardRows::minuteChoices())
        options.append(RewardDashboardRows::minuteOption(minutes, price, balance(), canRedeem, blocked));
    return options;
}

bool RewardDashboardModel::catalogEmpty() const
{
    // A missing model counts as an empty catalogue, in line with giftRows, which then returns no
    // rows.
    return !model() || model()->rules().gifts.isEmpty();
}

QVariantMap RewardDashboardModel::wishCard() const
{
    if (!model())
        return {};
    return RewardDashboardRows::wishCard(model()->rules().gifts, model()->walletView(), balance());
}

QVariantList RewardDashboardModel::giftRows() const
{
    QVariantList rows;
    if (!model())
        return rows;
    for (const GiftItem &gift : model()->rules().gifts)
        rows.append(RewardDashboardRows::giftRow(gift, model()->walletView(), balance()));
    return rows;
}

QVariantList RewardDashboardModel::orderCards() const
{
    return model() ? RewardDashboardRows::orderCards(model()->walletView(), model()->pendingOrders())
                   : QVariantList();
}

QVariantList RewardDashboardModel::ledgerLines() const
{
    return model() ? RewardDashboardRows::ledgerLines(model()->walletView()) : QVariantList();
}

QString RewardDashboardModel::purchaseTitle() const
{
    if (!m_purchase)
        return QString();
    // A purchase is for a gift exactly when gift is set; otherwise minutes applies.
    if (m_purchase->gift)
        return m_purchase->gift->name;
    return QStringLiteral("视频观看时长 · %1 分钟").arg(m_purchase->minutes);
}

QString RewardDashboardModel::purchaseCostText() const
{
    if (!m_purchase)
        return QString();
    const qint64 price = m_purchase->price();
    // The remainder uses the live balance: a price of 30 with 50 tickets reads 20 left, and it is
    // recomputed when the wallet changes while the dialog is open.
    return QStringLiteral("使用 %1 张心愿券，兑换后还剩 %2 张").arg(price).arg(balance() - price);
}

void RewardDashboardModel::pickMinutes(int minutes)
{
    if (!model() || m_busy)
        return;
    // The request id is made when the child picks, so it identifies this one purchase through to
    // the store. The price per minute is captured now too, so the dialog and the redemption use
    // the same figure even if the rules change in between.
    setPurchase(Purchase{QUuid::createUuid(), std::nullopt, minutes, model()->rules().starPrice});
}

std::optional<GiftItem> RewardDashboardModel::displayedGift(const QString &giftID) const
{
    if (!model())
        return std::nullopt;
    for (const GiftItem &gift : model()->rules().gifts) {
        // Text that is not a UUID parses to the null id, so it matches no gift with a real id.
        if (gift.id == QUuid(giftID))
            return gift;
    }
    return std::nullopt;
}

void RewardDashboardModel::pickGift(const QString &giftID)
{
    if (m_busy)
        return;
    // An id no longer in the catalogue opens no dialog. The gift is copied into the purchase, so a
    // later change of the rules does not alter what the child is asked to confirm.
    if (const std::optional<GiftItem> gift = displayedGift(giftID))
        setPurchase(Purchase{QUuid::createUuid(), gift, 0, 0});
}

void RewardDashboardModel::cancelPurchase()
{
    // Once the rules check runs, the purchase can no longer be withdrawn; finishPurchase clears
    // it.
    if (!m_busy)
        setPurchase(std::nullopt);
}

void RewardDashboardModel::confirm()
{
    // The busy test makes a second tap on the confirm button harmless while the first purchase is
    // still being checked.
    if (m_busy || !m_purchase || !model() || !model()->store())
        return;
    const std::optional<QUuid> child = m_session.selected();
    if (!child)
        return;
    // Set before the coroutine starts, because buy may run to its end without suspending and would
    // then clear the flag first, leaving it set for good.
    setBusy(true);
    // The child and the sign-in are captured here so that buy can compare them with the session
    // after its wait.
    startDetachedPurchase(buy(*m_purchase, *child, m_session.loginSession()));
}

// The parameters are taken by value because the coroutine outlives the call in confirm; references
// could dangle after the first suspension.
QCoro::Task<> RewardDashboardModel::buy(Purchase purchase, QUuid child, QUuid loginSession)
{
    // The model may be destroyed while the check is pending. After the wait, self has to be tested
    // before any member is touched, in the catch blocks too.
    const QPointer<RewardDashboardModel> self(this);
    try {
        QCoro::Task<RewardRulesAssignment> checking = m_checkRules(child, model()->store());
        const RewardRulesAssignment assignment = co_await checking;
        if (!self)
            co_return;
        // A new sign-in, another child or a closed window while the rules were checked:
        // nothing is bought.
        const bool sameSignIn = m_session.loginSession() == loginSession && m_session.selected() == child;
        // The model and the store are looked up again, since the window may have replaced them
        // during the wait. If a condition fails, the purchase ends without a message.
        if (sameSignIn && model() && model()->store())
            exchange(purchase, assignment);
    } catch (const CloudError &failure) {
        if (self)
            setMessage(QStringLiteral("暂时无法核对家庭规则，本次未扣券。请联网后重试。") + failure.message());
    } catch (const std::exception &failure) {
        if (self)
            setMessage(QString::fromUtf8(failure.what()));
    }
    // Reached after success, a refused exchange and a caught failure alike, so the busy flag
    // cannot stay set while the model lives.
    if (self)
        finishPurchase();
}

// Runs without suspending, so the sign-in checked by buy still holds here. Errors thrown by the
// store pass to the handlers in buy, and the success text is then never set.
void RewardDashboardModel::exchange(const Purchase &purchase, const RewardRulesAssignment &assignment)
{
    TrainingStore &store = *model()->store();
    if (purchase.gift) {
        store.orderGift(*purchase.gift, purchase.requestID, assignment.generation, assignment.revision, Date::now());
        // A family sync is requested only for a confirmed assignment, and only when the program
        // supplied the function.
        if (assignment.confirmed && m_requestFamilySync)
            m_requestFamilySync();
        setMessage(QStringLiteral("已兑换") + purchase.gift->name + QStringLiteral("，等待家长交付。"));
        // Must follow setMessage, which clears m_awaitedOrder.
        m_awaitedOrder = purchase.requestID;
        return;
    }
    // Passes the price captured when the child picked, not the current one from the rules.
    store.redeemMinutes(purchase.minutes, purchase.requestID, assignment.generation, assignment.revision,
                        purchase.pricePerMinute, hasLibraryVideos(), Date::now());
    setMessage(QStringLiteral("已兑换 %1 分钟观看时长。").arg(purchase.minutes));
}

void RewardDashboardModel::finishPurchase()
{
    // Busy ends before the purchase is cleared, so listeners to purchaseChanged already find the
    // model ready for the next pick.
    setBusy(false);
    setPurchase(std::nullopt);
    // Refreshed after failures as well, so the page shows the wallet as the store now has it.
    if (Trainer *trainer = model())
        trainer->refreshRewards();
}

void RewardDashboardModel::chooseWish(const QString &giftID)
{
    if (!model() || !model()->store())
        return;
    try {
        model()->store()->setWish(QUuid(giftID));
        // Skipped when setWish throws, as control then goes straight to the message.
        model()->refreshRewards();
    } catch (const std::exception &failure) {
        setMessage(QString::fromUtf8(failure.what()));
    }
}

void RewardDashboardModel::dropSettledOrderMessage()
{
    if (!m_awaitedOrder || !model() || !model()->walletView())
        return;
    for (const GiftOrder &order : model()->walletView()->orders) {
        if (order.id == *m_awaitedOrder && order.status != GiftOrder::Status::pending)
            setMessage(QString());
    }
}

void RewardDashboardModel::setMessage(const QString &message)
{
    // Cleared before the equality test, so even an identical text ends the link between the
    // message and an earlier order.
    m_awaitedOrder.reset();
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

void RewardDashboardModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void RewardDashboardModel::setPurchase(const std::optional<Purchase> &purchase)
{
    m_purchase = purchase;
    // Signals without comparing, because two picks of the same item still differ in their request
    // id.
    emit purchaseChanged();
}

} // namespace kivora
