#pragma once

#include "KivoraCore/Wallet/LedgerPage.h"
#include "KivoraCore/Wallet/WalletEvent.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QFutureWatcher>
#include <QList>
#include <QTimeZone>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class ChildSession;
class MacActivityLog;
struct RewardRules;
class TrainingStore;
struct ChildProfile;

/// The ledger page of the parent centre: one child's signed wish-ticket entries, of one
/// booking day or of all days, newest first, and the restore of a local ledger that failed
/// its check. The day and the all-days switch belong to the centre, which binds them. GUI
/// thread only; the ledger is read on the database's queue and a newer load drops the
/// result of an older one. All days are read a page at a time (LedgerPage), the last booked
/// first, and older pages come by fetchMore as the list is scrolled; one day is read whole,
/// by its day column, newest first.
///
/// Roles: `entryID`, `note`, `time` (time of booking · 记账日 day), `stars` ("+3 张"),
/// `seconds` ("观看时长 +60 秒", empty for 0).
class ParentWalletHistory : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    /// Upper-case UUID text of the child shown.
    Q_PROPERTY(QString profileID READ profileIDText WRITE setProfileIDText NOTIFY profileChanged)
    Q_PROPERTY(QString title READ title NOTIFY profileChanged)
    Q_PROPERTY(QString confirmationTitle READ confirmationTitle NOTIFY profileChanged)
    Q_PROPERTY(bool allDates READ allDates WRITE setAllDates NOTIFY allDatesChanged)
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)
    /// Offset in seconds of the family time zone at `date`, for the day picker.
    Q_PROPERTY(int zoneOffset READ zoneOffset NOTIFY zoneChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY entriesChanged)
    Q_PROPERTY(int count READ count NOTIFY entriesChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    /// The local ledger failed its check and may be restored here.
    Q_PROPERTY(bool offersRestore READ offersRestore NOTIFY damagedChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    enum Role { EntryIDRole = Qt::UserRole + 1, NoteRole, TimeRole, StarsRole, SecondsRole };

    explicit ParentWalletHistory(QObject *parent = nullptr);
    /// A page over `session` and `log`, which must outlive it.
    ParentWalletHistory(ChildSession &session, MacActivityLog &log, QObject *parent = nullptr);

    QString profileIDText() const;
    void setProfileIDText(const QString &id);
    QString title() const;
    QString confirmationTitle() const;
    bool allDates() const { return m_allDates; }
    void setAllDates(bool all);
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime &date);
    int zoneOffset() const;
    QTimeZone zone() const { return m_zone; }
    bool loaded() const { return m_entries.has_value(); }
    int count() const { return m_entries ? int(m_entries->size()) : 0; }
    const std::optional<QList<WalletEvent>> &entries() const { return m_entries; }
    QString problem() const { return m_problem.value_or(QString()); }
    bool damaged() const { return m_damaged; }
    bool offersRestore() const;
    /// A read is under way: the first page's, or an older page's that fetchMore asked for.
    bool loading() const { return m_watcher != nullptr || m_fetchWatcher != nullptr; }

    /// "刷新": reads again even when nothing changed.
    Q_INVOKABLE void refresh() { load(); }
    /// "恢复账本": restores the child's local ledger through the session, journals it and
    /// reloads all days; a refusal is shown and nothing reloads.
    Q_INVOKABLE void restoreLedger();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    /// Reads the page booked before the last row shown and adds it below.
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void profileChanged();
    void allDatesChanged();
    void dateChanged();
    void zoneChanged();
    void entriesChanged();
    void problemChanged();
    void damagedChanged();
    void loadingChanged();

private:
    /// The profile shown, as the session lists it.
    const ChildProfile *profile() const;
    /// The training store of the child shown; throws when the profiles cannot be opened.
    std::shared_ptr<TrainingStore> storeShown() const;
    void load();
    /// The read of the first page: all days' newest page, or the whole day chosen.
    QFuture<LedgerPage> firstPage(TrainingStore &store, const RewardRules &rules) const;
    void finishLoad(QFutureWatcher<LedgerPage> *watcher);
    void finishFetch(QFutureWatcher<LedgerPage> *watcher);
    void appendPage(const LedgerPage &page);
    /// Runs `read`, which hands the page on or throws, and shows a failure as a load's.
    void takePage(const std::function<void()> &read);
    void fail(const std::exception &failure, bool integrity);
    void setEntries(const std::optional<QList<WalletEvent>> &entries);
    void setProblem(const std::optional<QString> &problem);
    void setDamaged(bool damaged);
    void setWatcher(QFutureWatcher<LedgerPage> *watcher);
    void setFetchWatcher(QFutureWatcher<LedgerPage> *watcher);

    ChildSession &m_session;
    MacActivityLog &m_log;
    QUuid m_profileID;
    bool m_allDates = true;
    QDateTime m_date = QDateTime::currentDateTime();
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    std::optional<QList<WalletEvent>> m_entries;
    std::optional<QString> m_problem;
    bool m_damaged = false;
    QFutureWatcher<LedgerPage> *m_watcher = nullptr;
    /// The read of an older page that fetchMore started.
    QFutureWatcher<LedgerPage> *m_fetchWatcher = nullptr;
    /// Where the next page starts: before this row, when older rows remain.
    qint64 m_olderThan = 0;
    bool m_olderExist = false;
};

} // namespace kivora
