/*
 * Shows one child's wallet from a cached report and rules, and runs the parent's bookings, pauses
 * and gift settlements on that child's store. Those actions go through perform(), which applies
 * the operation, announces it and reads the wallet again; walletChanged then lets the text getters
 * be read anew. The two sheets save through callbacks of their own, which throw to refuse. Reading
 * the wallet also arms the timer that reloads it after the family's next midnight.
 */
#include "Kivora/ParentCenter/LocalFamilyPanel.h"

#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Foundation/ChineseDateFormat.h"
#include "KivoraCore/Foundation/DurationText.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "KivoraCore/Wallet/WalletTotals.h"

#include <QTimeZone>
#include <QVariantMap>

#include <algorithm>
#include <chrono>

namespace kivora {

namespace {

/// The reason as the booking button checks it: spaces and tabs do not count, line breaks do.
QString withoutSpaces(const QString &reason)
{
    // U+3000 is the wide space of Chinese input; without it a reason made of such spaces would
    // pass as text.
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
    : LocalFamilyPanel(session, MacActivityLog::shared(), parent)
{
}

LocalFamilyPanel::LocalFamilyPanel(ChildSession &session, MacActivityLog &journal, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_journal(journal)
{
    connect(&m_session, &ChildSession::profilesChanged, this, &LocalFamilyPanel::profileChanged);
    // One shot, because the time to the next midnight has to be worked out anew; readWallet arms
    // it again after the reload.
    m_dayTurn.setSingleShot(true);
    connect(&m_dayTurn, &QTimer::timeout, this, &LocalFamilyPanel::reload);
    // Runs while the catalogue sheet is open at its gifts page, and stops when that sheet is
    // replaced or closed.
    m_freeVideoWatch.setInterval(std::chrono::seconds(5));
    connect(&m_freeVideoWatch, &QTimer::timeout, this, &LocalFamilyPanel::readFreeVideoUsage);
}

void LocalFamilyPanel::setRewardPlayer(RewardPlayer *player)
{
    if (player == m_rewardPlayer)
        return;
    m_rewardPlayer = player;
    emit rewardPlayerChanged();
}

QString LocalFamilyPanel::profileIDText() const
{
    // The null id reads as empty text, not as a row of zeros.
    return m_profileID.isNull() ? QString() : uuidText(m_profileID);
}

void LocalFamilyPanel::setProfileIDText(const QString &id)
{
    const QUuid profileID(id);
    if (profileID == m_profileID)
        return;
    m_profileID = profileID;
    // Dropped before the signals go out, so the balance and the orders read as empty until
    // reload() has the new child's wallet, and do not show the previous child's figures.
    m_report.reset();
    // The catalogue sheet follows the chosen child: its usage is read for the new one.
    if (m_catalogEditor && m_catalogEditor->page() == RewardCatalogEditor::Page::Gifts)
        readFreeVideoUsage();
    emit profileChanged();
    emit walletChanged();
    reload();
}

// Looks the child up in the session's current list; null when none is chosen or the list no longer
// holds it. The pointer leads into that list, so copy the profile to keep it beyond the call, as
// openLearningEditor does.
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
    // The rules name the day, so the result can be compared as text with the `day` of a booking.
    return m_rules.familyDay(Date::now());
}

QString LocalFamilyPanel::balanceLine() const
{
    if (!m_report)
        return {};
    const WalletTotals totals(m_report->ledger, m_report->dayEvents, today());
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
    for (auto entry = m_report->dayEvents.crbegin(); entry != m_report->dayEvents.crend(); ++entry) {
        if (entry->day == day)
            lines.append(entry->displayNote() + QStringLiteral(" · %1 张心愿券").arg(entry->stars));
    }
    return lines;
}

bool LocalFamilyPanel::pausedToday() const
{
    // Worked out from the events at each call. Without a report it is false, so toggleTodayPause
    // then asks for a pause.
    return m_report && WalletEvent::localPauseActive(m_report->dayEvents, m_rules, Date::now());
}

QVariantList LocalFamilyPanel::waitingOrders() const
{
    QVariantList orders;
    if (!m_report)
        return orders;
    for (const GiftOrder &order : m_report->orders) {
        if (order.status != GiftOrder::Status::pending)
            continue;
        orders.append(QVariantMap{{QStringLiteral("orderID"), uuidText(order.id)},
                                  {QStringLiteral("label"), QStringLiteral("当面交付 ") + order.gift.name}});
    }
    return orders;
}

void LocalFamilyPanel::setAmount(int amount)
{
    // Clamped before the comparison, so going past a limit that is already set raises no signal.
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
    // canBook reads the amount and the reason, so both setters raise this signal too.
    emit bookableChanged();
}

bool LocalFamilyPanel::canBook() const
{
    return m_amount != 0 && !withoutSpaces(m_reason).isEmpty();
}

bool LocalFamilyPanel::canRefund() const
{
    // trimmed() also drops line breaks at the ends, so a lone line break is a reason for a booking
    // but not for a refund.
    return !m_reason.trimmed().isEmpty();
}

QString LocalFamilyPanel::viewingLine() const
{
    if (!m_report)
        return {};
    const WalletTotals totals(m_report->ledger, m_report->dayEvents, today());
    return QStringLiteral("累计已兑换 ") + DurationText::clock(totals.redeemedSeconds) + QStringLiteral(" · 剩余待用 ")
        + DurationText::clock(totals.seconds);
}

QString LocalFamilyPanel::watchableLine() const
{
    if (!m_report)
        return {};
    const Date now = Date::now();
    // This computer keeps no library videos of its own yet: only the allowed sites count.
    const bool blocked = WalletEvent::viewingBlockReason(m_report->dayEvents, m_rules, false, now).has_value();
    // A standing block shows 0 even when redeemed time is left.
    const qint64 watchable =
        blocked ? 0 : WalletTotals(m_report->ledger, m_report->dayEvents, today()).watchableSeconds(m_rules, now);
    return QStringLiteral("当前可看 ") + DurationText::clock(watchable);
}

QString LocalFamilyPanel::catalogNote() const
{
    if (!m_report)
        return {};
    return m_report->latestCatalogChange ? m_report->latestCatalogChange->displayNote() : QString();
}

QVariantList LocalFamilyPanel::orderRows() const
{
    QVariantList rows;
    if (!m_report)
        return rows;
    for (const GiftOrder &order : m_report->orders) {
        const bool pending = order.status == GiftOrder::Status::pending;
        // A status that is neither pending nor delivered reads as refunded, so a further status
        // would need its own branch here.
        const QString status = pending ? QStringLiteral("已兑换 · 待交付")
            : order.status == GiftOrder::Status::delivered ? QStringLiteral("已交付")
                                                           : QStringLiteral("已退券");
        rows.append(QVariantMap{
            {QStringLiteral("orderID"), uuidText(order.id)},
            {QStringLiteral("title"), order.gift.name + QStringLiteral(" · %1 张心愿券").arg(order.gift.price)},
            {QStringLiteral("statusLine"),
             chineseFormatted(order.date, DateStyle::Abbreviated, TimeStyle::Shortened, QTimeZone::systemTimeZone())
                 + QStringLiteral(" · ") + status},
            {QStringLiteral("details"), order.gift.details.value_or(QString())},
            {QStringLiteral("message"), order.message},
            {QStringLiteral("pending"), pending},
        });
    }
    return rows;
}

void LocalFamilyPanel::reload()
{
    // Without an operation, perform() reads the wallet and announces no change.
    perform(nullptr);
}

void LocalFamilyPanel::book()
{
    const qint64 amount = m_amount;
    const QString reason = m_reason;
    const bool booked = perform([amount, reason](TrainingStore &store) {
        store.localAdjustment(amount, reason, QUuid::createUuid(), Date::now());
    });
    // Cleared once the booking is stored, even if the reading after it failed, because a reason
    // left standing would invite booking the same thing twice. After a refused booking the text
    // stays for another try.
    if (booked)
        setReason(QString());
}

void LocalFamilyPanel::setContinuousPause(bool on)
{
    // The pause is stored first: if that fails, viewing goes on and the message tells why.
    // Switching the pause off closes nothing.
    if (perform([on](TrainingStore &store) { store.setContinuousViewingPause(on, Date::now()); }) && on)
        stopViewing(QStringLiteral("家长已持续暂停观看"));
}

void LocalFamilyPanel::toggleTodayPause()
{
    // Read before the store changes, since perform() reads the wallet again and pausedToday()
    // would then give the new state.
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
    settle(orderID, std::nullopt);
}

void LocalFamilyPanel::refund(const QString &orderID)
{
    settle(orderID, m_reason);
}

// No reason means the gift was handed over; a reason means a refund with that text. An order id
// that is not a UUID goes to the store as the null id.
void LocalFamilyPanel::settle(const QString &orderID, const std::optional<QString> &refundReason)
{
    const QUuid order(orderID);
    perform([order, refundReason](TrainingStore &store) { store.settleGiftOrder(order, refundReason, Date::now()); });
}

// Callers emit the change signal themselves after the swap. The late deletion also matters because
// a sheet closes on its editor's own `saved` signal: the learning editor is still inside its
// save() when it is replaced.
template <typename Editor>
void LocalFamilyPanel::replaceEditor(Editor *&slot, Editor *editor)
{
    // The sheet may still be drawing the old editor: it goes once control returns.
    if (slot)
        slot->deleteLater();
    slot = editor;
}

void LocalFamilyPanel::openLearningEditor()
{
    const ChildProfile *profile = selectedProfile();
    if (!profile)
        return;
    // The callback keeps this copy, so a save is checked against the child as it was when the
    // sheet opened, whichever child is chosen by then.
    const ChildProfile opened = *profile;
    auto *editor = new LearningRewardEditor(
        opened.name, m_rules.learningSettings(),
        [this, opened](const LearningRewardSettings &settings, const LearningRewardSettings &baseline) {
            saveLearningRewards(settings, baseline, opened);
        },
        this);
    connect(editor, &LearningRewardEditor::saved, this, &LocalFamilyPanel::closeLearningEditor);
    replaceEditor(m_learningEditor, editor);
    emit learningEditorChanged();
}

void LocalFamilyPanel::closeLearningEditor()
{
    if (!m_learningEditor)
        return;
    // The type is spelled out because the compiler cannot deduce Editor from nullptr.
    replaceEditor<LearningRewardEditor>(m_learningEditor, nullptr);
    emit learningEditorChanged();
}

void LocalFamilyPanel::openCatalogEditor(RewardCatalogEditor::Page page)
{
    if (!selectedProfile())
        return;
    // Captured at opening, so an edit goes to this child even after another one is chosen.
    const QUuid profileID = m_profileID;
    auto *editor = new RewardCatalogEditor(
        m_rules.catalog(), page, std::nullopt,
        [this, profileID](const RewardCatalogEdit &edit) { saveCatalog(edit, profileID); }, this);
    connect(editor, &RewardCatalogEditor::saved, this, &LocalFamilyPanel::closeCatalogEditor);
    replaceEditor(m_catalogEditor, editor);
    // The watch may still be running for the sheet just replaced.
    m_freeVideoWatch.stop();
    if (page == RewardCatalogEditor::Page::Gifts) {
        // Must follow the swap, because it writes into m_catalogEditor. Reading at once spares the
        // sheet a wait of five seconds for its first figures.
        readFreeVideoUsage();
        m_freeVideoWatch.start();
    }
    emit catalogEditorChanged();
}

void LocalFamilyPanel::closeCatalogEditor()
{
    if (!m_catalogEditor)
        return;
    m_freeVideoWatch.stop();
    replaceEditor<RewardCatalogEditor>(m_catalogEditor, nullptr);
    emit catalogEditorChanged();
}

// Reads the store without perform(), so a failure leaves the panel's message and wallet alone. The
// rules come fresh from the store, not from m_rules, which date from the last wallet reading.
void LocalFamilyPanel::readFreeVideoUsage()
{
    ChildProfiles *catalog = m_session.catalog();
    if (!m_catalogEditor || !catalog || !selectedProfile())
        return;
    try {
        const std::shared_ptr<TrainingStore> store = catalog->store(m_profileID);
        const RewardRules rules = store->appliedRules();
        m_catalogEditor->setUsage(store->freeVideoUsage(rules, Date::now()));
    } catch (const std::exception &) {
        // The editor shows no figures; the next read tries again.
        m_catalogEditor->setUsage(std::nullopt);
    }
}

// The learning sheet's save callback: a throw shows there as its error and keeps the draft. The
// child is looked up again in the catalog, and a changed family or generation is refused like a
// missing child, so rules opened for one state of the profile are not written over another.
void LocalFamilyPanel::saveLearningRewards(const LearningRewardSettings &settings,
                                           const LearningRewardSettings &baseline, const ChildProfile &opened)
{
    const QString changed = QStringLiteral("孩子档案已经变化。");
    ChildProfiles *catalog = m_session.catalog();
    if (!catalog)
        throw PairingFailure(changed);
    const auto stored = std::find_if(catalog->profiles().cbegin(), catalog->profiles().cend(),
                                     [&](const ChildProfile &profile) { return profile.id == opened.id; });
    if (stored == catalog->profiles().cend() || !stored->available || stored->family != opened.family
        || stored->generation != opened.generation)
        throw PairingFailure(changed);
    // A copy, because the profile is still needed after the store, the journal and the reload have
    // run, and the list may have changed by then.
    const ChildProfile profile = *stored;
    catalog->store(profile.id)->saveLearningEdit(baseline, settings);
    // A journal that cannot be written reports itself; the rules are stored all the same.
    m_journal.record(QStringLiteral("家长"), QStringLiteral("调整学习奖励规则"), QString(), &profile,
                     ActivityModule::management);
    // reload() turns an exception into the panel's message, so a failed reading here does not look
    // like a failed save. It reads the chosen child, while the announcement names the edited one.
    reload();
    m_session.announceWalletChange(profile.id);
}

void LocalFamilyPanel::saveCatalog(const RewardCatalogEdit &edit, const QUuid &profileID)
{
    const auto found = std::find_if(m_session.profiles().cbegin(), m_session.profiles().cend(),
                                    [&](const ChildProfile &profile) { return profile.id == profileID; });
    ChildProfiles *catalog = m_session.catalog();
    // Refused before anything is written when the child has left the list, is unavailable or there
    // is no catalog.
    if (found == m_session.profiles().cend() || !found->available || !catalog)
        throw PairingFailure(QStringLiteral("孩子档案已经变化。"));
    catalog->store(profileID)->saveCatalogEdit(edit);
    reload();
    m_session.announceWalletChange(profileID);
}

// Tells whether the operation was carried out, not whether the wallet could be read afterwards. If
// a booking is stored and walletView then throws, the result is true and the message shows the
// reading's failure. Without a chosen child or a catalog nothing runs and the old message stays.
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
        // Set before the announcement and the reading, so that a throw from either does not make a
        // stored change look refused.
        done = true;
        if (operation)
            m_session.announceWalletChange(m_profileID);
        readWallet(*store);
        setMessage(QString());
    } catch (const WalletIntegrityFailure &failure) {
        // This handler has to stand before the one for std::exception, its base, or a damaged
        // wallet would be treated as an ordinary refusal.
        showFailure(failure, true);
    } catch (const std::exception &failure) {
        showFailure(failure, false);
    }
    return done;
}

void LocalFamilyPanel::readWallet(TrainingStore &store)
{
    // Report and rules are both replaced before walletChanged goes out, because getters such as
    // watchableLine combine them.
    m_report = store.walletView();
    m_rules = store.appliedRules();
    emit walletChanged();
    scheduleDayTurn();
}

void LocalFamilyPanel::scheduleDayTurn()
{
    // Both times lie in the family's zone and msecsTo measures the real span, so a day with a
    // clock change counts at its true length. At 23:59:30 the wait is 30000 + 1000 = 31000 ms.
    // Starting the timer while it runs replaces the earlier wait.
    const QDateTime now = QDateTime::currentDateTime().toTimeZone(m_rules.familyCalendar());
    const QDateTime nextDay = QDateTime(now.date().addDays(1), QTime(0, 0), m_rules.familyCalendar());
    // A second past midnight, so that the new day has surely begun.
    m_dayTurn.start(std::chrono::milliseconds(now.msecsTo(nextDay) + 1000));
}

void LocalFamilyPanel::showFailure(const std::exception &failure, bool integrity)
{
    if (integrity) {
        // A damaged wallet is no longer shown and its lines go empty; after other failures the
        // last reading stays.
        m_report.reset();
        emit walletChanged();
        if (const ChildProfile *profile = selectedProfile(); profile && !profile->family)
            m_session.checkWallet(m_profileID);
    }
    setMessage(QString::fromUtf8(failure.what()));
}

void LocalFamilyPanel::stopViewing(const QString &message)
{
    // The parent may be managing a child other than the one the session has selected, and that
    // child's viewing must go on.
    if (m_session.selected() != std::optional<QUuid>(m_profileID))
        return;
    // Without a player handed in there are no tabs to close, but the signal below still goes out.
    if (m_rewardPlayer)
        m_rewardPlayer->closeLibraryTabs();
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
