/*
 * Presents a child's wallet entries as a list model, read asynchronously from the training store.
 * A change of child or date filter goes through load(), which empties the model and starts a first
 * read; fetchMore() later appends older pages. Each kind of read has its own current watcher, and
 * a finished watcher that is no longer current is discarded. Failures from both kinds meet in
 * fail(), which either marks the ledger as damaged, so that a restore can be offered, or sets a
 * problem text. A successful restore ends in a fresh load.
 */
#include "Kivora/ParentCenter/ParentWalletHistory.h"

#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Foundation/ChineseDateFormat.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"

#include <QLocale>

#include <exception>
#include <memory>

namespace kivora {

namespace {

/// A whole number in the user's locale with its sign always written ("+0", "-5").
QString signedAmount(qint64 value)
{
    // The locale already writes the minus sign, so just the plus has to be added.
    const QString digits = QLocale().toString(value);
    return value >= 0 ? QStringLiteral("+") + digits : digits;
}

} // namespace

ParentWalletHistory::ParentWalletHistory(QObject *parent)
    : ParentWalletHistory(ChildSession::shared(), MacActivityLog::shared(), parent)
{
}

ParentWalletHistory::ParentWalletHistory(ChildSession &session, MacActivityLog &log, QObject *parent)
    : QAbstractListModel(parent)
    , m_session(session)
    , m_log(log)
{
}

QString ParentWalletHistory::profileIDText() const
{
    return m_profileID.isNull() ? QString() : uuidText(m_profileID);
}

void ParentWalletHistory::setProfileIDText(const QString &id)
{
    // Malformed text becomes the null id, for which load() empties the list and stops.
    const QUuid profileID(id);
    if (profileID == m_profileID)
        return;
    m_profileID = profileID;
    emit profileChanged();
    load();
}

const ChildProfile *ParentWalletHistory::profile() const
{
    // Gives null when the session does not list the child; title() then shows its fixed ending
    // with no name.
    for (const ChildProfile &profile : m_session.profiles()) {
        if (profile.id == m_profileID)
            return &profile;
    }
    return nullptr;
}

QString ParentWalletHistory::title() const
{
    const ChildProfile *child = profile();
    return (child ? child->name : QString()) + QStringLiteral("的心愿券流水");
}

QString ParentWalletHistory::confirmationTitle() const
{
    const ChildProfile *child = profile();
    return QStringLiteral("恢复「%1」的本机账本？").arg(child ? child->name : QString());
}

void ParentWalletHistory::setAllDates(bool all)
{
    if (all == m_allDates)
        return;
    m_allDates = all;
    emit allDatesChanged();
    load();
}

void ParentWalletHistory::setDate(const QDateTime &date)
{
    if (date == m_date)
        return;
    m_date = date;
    emit dateChanged();
    // The day only matters while one day is shown.
    if (!m_allDates)
        load();
}

int ParentWalletHistory::zoneOffset() const
{
    // The offset belongs to the chosen moment, not to the zone alone, since clock changes can
    // alter it. A zone eight hours ahead of UTC gives 28800.
    return m_zone.offsetFromUtc(m_date);
}

bool ParentWalletHistory::offersRestore() const
{
    const ChildProfile *child = profile();
    // The family test is repeated here because finishLoad() takes the damage flag from the session
    // without looking at who manages the ledger.
    return m_damaged && child && !child->family;
}

std::shared_ptr<TrainingStore> ParentWalletHistory::storeShown() const
{
    ChildProfiles *catalog = m_session.catalog();
    // Throws instead of returning null, so callers must run inside a handler: load() has its own,
    // and fetchMore() uses takePage().
    if (!catalog)
        throw PairingFailure(QStringLiteral("无法打开孩子档案。"));
    return catalog->store(m_profileID);
}

void ParentWalletHistory::load()
{
    // Letting go of the watcher does not stop its read. When that read ends, finishLoad() sees
    // that it is not the current one and just deletes it.
    setWatcher(nullptr);
    setFetchWatcher(nullptr); // an older page of the list read before is dropped
    m_olderExist = false;
    setEntries(std::nullopt);
    setProblem(std::nullopt);
    setDamaged(false);
    if (m_profileID.isNull())
        return;
    try {
        const std::shared_ptr<TrainingStore> store = storeShown();
        const RewardRules rules = store->appliedRules();
        // The family's zone is set while the list is empty, before any new row is formatted with
        // it.
        if (m_zone != rules.familyCalendar()) {
            m_zone = rules.familyCalendar();
            emit zoneChanged();
        }
        auto *watcher = new QFutureWatcher<LedgerPage>(this);
        // The store stays open until its read has finished.
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, store] { finishLoad(watcher); });
        // The finished signal arrives through the event loop, so even a read that ends at once is
        // handled after setWatcher() has made this watcher the current one.
        watcher->setFuture(firstPage(*store, rules));
        setWatcher(watcher);
    } catch (const WalletIntegrityFailure &failure) {
        fail(failure, true);
    } catch (const std::exception &failure) {
        fail(failure, false);
    }
}

QFuture<LedgerPage> ParentWalletHistory::firstPage(TrainingStore &store, const RewardRules &rules) const
{
    // No starting row means the newest page.
    if (m_allDates)
        return store.walletEventsPage(std::nullopt);
    // A day is read whole: its rows are found by the day's index and are few.
    return store.walletEvents(rules.familyDay(Date::fromDateTime(m_date))).then([](QList<WalletEvent> events) {
        // Wraps the day as a final page: with no older rows announced, canFetchMore() refuses and
        // the 0 is not used as a starting point. A failed read skips this step and its exception
        // travels on to the watcher.
        return LedgerPage{std::move(events), 0, false};
    });
}

void ParentWalletHistory::finishLoad(QFutureWatcher<LedgerPage> *watcher)
{
    // Comes before the check so that overtaken watchers are freed too. Deletion waits for the
    // event loop, so result() can still be read below.
    watcher->deleteLater();
    if (watcher != m_watcher)
        return; // overtaken by a newer load
    // Cleared before the rows appear, because canFetchMore() refuses while a first read is current
    // and a view may ask as soon as the model is reset.
    setWatcher(nullptr);
    takePage([this, watcher] {
        const LedgerPage page = watcher->result();
        // The paging position is stored before setEntries(), since the reset can make a view call
        // fetchMore() at once.
        m_olderThan = page.oldestRowid;
        m_olderExist = page.olderExist;
        setEntries(page.events);
        // A page that reads without an exception does not clear the ledger; the session's list of
        // damaged wallets decides.
        setDamaged(m_session.damagedWallets().contains(m_profileID));
    });
}

bool ParentWalletHistory::canFetchMore(const QModelIndex &parent) const
{
    // Allows one read at a time. A second fetch from the same position would append the same rows
    // twice.
    return !parent.isValid() && m_entries && m_olderExist && !m_watcher && !m_fetchWatcher;
}

void ParentWalletHistory::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    takePage([this] {
        const std::shared_ptr<TrainingStore> store = storeShown();
        auto *watcher = new QFutureWatcher<LedgerPage>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, store] { finishFetch(watcher); });
        watcher->setFuture(store->walletEventsPage(m_olderThan));
        setFetchWatcher(watcher);
    });
}

void ParentWalletHistory::finishFetch(QFutureWatcher<LedgerPage> *watcher)
{
    watcher->deleteLater();
    // load() resets the fetch watcher, so a page asked for under another child or filter cannot be
    // added to the new list.
    if (watcher != m_fetchWatcher)
        return; // read for a list that was loaded again since
    setFetchWatcher(nullptr);
    takePage([this, watcher] { appendPage(watcher->result()); });
}

void ParentWalletHistory::appendPage(const LedgerPage &page)
{
    m_olderExist = page.olderExist;
    if (page.events.isEmpty())
        return;
    // Moves the start of the next page back, and does so before endInsertRows(), after which a
    // view may ask for more.
    m_olderThan = page.oldestRowid;
    // Row numbers are inclusive: 50 rows shown and 20 arriving announce 50 to 69. An empty page
    // has returned above, as it would give a last row before the first.
    beginInsertRows(QModelIndex(), count(), count() + int(page.events.size()) - 1);
    m_entries->append(page.events);
    endInsertRows();
    emit entriesChanged();
}

void ParentWalletHistory::takePage(const std::function<void()> &read)
{
    // Calls from finished handlers come out of Qt's event loop, which exceptions must not pass
    // through, so they are all turned into page state here. The integrity handler has to stand
    // first, because the general one would catch that type as well.
    try {
        read();
    } catch (const WalletIntegrityFailure &failure) {
        // A row that fails its check fails the list, whichever page it is on.
        setEntries(std::nullopt);
        fail(failure, true);
    } catch (const std::exception &failure) {
        setEntries(std::nullopt);
        fail(failure, false);
    }
}

void ParentWalletHistory::fail(const std::exception &failure, bool integrity)
{
    const ChildProfile *child = profile();
    // A family-managed ledger is checked against the family's copy, not restored here.
    const bool local = integrity && child && !child->family;
    // A damaged local ledger is shown through the restore offer and sets no problem text. Any
    // other failure, including a failed check of a family-managed ledger, withdraws the offer and
    // shows its message.
    setDamaged(local);
    if (local)
        m_session.checkWallet(m_profileID);
    else
        setProblem(QString::fromUtf8(failure.what()));
}

void ParentWalletHistory::restoreLedger()
{
    // When the repair throws, the damage flag and the entries stay as they are, so the restore
    // remains on offer beside the message.
    try {
        m_session.repairWallet(m_profileID);
    } catch (const std::exception &failure) {
        setProblem(QString::fromUtf8(failure.what()));
        return;
    }
    m_log.record(QStringLiteral("家长"), QStringLiteral("恢复本机心愿券账本"), QString(), profile(),
                 ActivityModule::management);
    // The whole ledger after a restore; the centre keeps the switch.
    if (!m_allDates) {
        // Set directly, because setAllDates() would load by itself, and the load below must also
        // run when the switch was already on.
        m_allDates = true;
        emit allDatesChanged();
    }
    load();
}

void ParentWalletHistory::setEntries(const std::optional<QList<WalletEvent>> &entries)
{
    // The entries are replaced between the two reset calls, so views drop their old indexes and
    // read the row count anew.
    beginResetModel();
    m_entries = entries;
    endResetModel();
    emit entriesChanged();
}

void ParentWalletHistory::setProblem(const std::optional<QString> &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

void ParentWalletHistory::setDamaged(bool damaged)
{
    if (damaged == m_damaged)
        return;
    m_damaged = damaged;
    emit damagedChanged();
}

void ParentWalletHistory::setWatcher(QFutureWatcher<LedgerPage> *watcher)
{
    if (watcher == m_watcher)
        return;
    // Loading covers both watchers, so the signal is sent when the combined state flips, not
    // whenever one read replaces another.
    const bool wasLoading = loading();
    m_watcher = watcher;
    if (loading() != wasLoading)
        emit loadingChanged();
}

void ParentWalletHistory::setFetchWatcher(QFutureWatcher<LedgerPage> *watcher)
{
    if (watcher == m_fetchWatcher)
        return;
    const bool wasLoading = loading();
    m_fetchWatcher = watcher;
    if (loading() != wasLoading)
        emit loadingChanged();
}

int ParentWalletHistory::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ParentWalletHistory::data(const QModelIndex &index, int role) const
{
    // Also protects the access to the optional list below: without entries rowCount() is 0, so no
    // index passes the check.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const WalletEvent &entry = m_entries->at(index.row());
    switch (role) {
    case EntryIDRole:
        return entry.id;
    case NoteRole:
    case Qt::DisplayRole:
        return entry.displayNote();
    case TimeRole:
        // The booking time is written in the family's zone; the booking day is the entry's own
        // stored text and is not derived from that time.
        return chineseFormatted(entry.date, DateStyle::Abbreviated, TimeStyle::Standard, m_zone)
            + QStringLiteral(" · 记账日 ") + entry.day;
    case StarsRole:
        return signedAmount(entry.stars) + QStringLiteral(" 张");
    case SecondsRole:
        return entry.seconds == 0 ? QString()
                                  : QStringLiteral("观看时长 ") + signedAmount(entry.seconds) + QStringLiteral(" 秒");
    default:
        return {};
    }
}

QHash<int, QByteArray> ParentWalletHistory::roleNames() const
{
    return {{EntryIDRole, "entryID"}, {NoteRole, "note"}, {TimeRole, "time"}, {StarsRole, "stars"},
            {SecondsRole, "seconds"}};
}

} // namespace kivora
