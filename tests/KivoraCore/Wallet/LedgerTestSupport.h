#pragma once

// A real training database for the ledger tests, with the rules in force made to order.

#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"

#include <QSet>

namespace kivora::testing {

/// Family rules in a time zone far from UTC, so that family days are cut visibly.
inline RewardRules shanghaiRules(qint64 learningCap = 60, qint64 typingCap = 25, qint64 vocabularyCap = 20)
{
    RewardRules rules;
    rules.zone = QStringLiteral("Asia/Shanghai");
    rules.learningCap = learningCap;
    rules.typingCap = typingCap;
    rules.vocabularyCap = vocabularyCap;
    return rules;
}

/// A moment given as Shanghai wall-clock text, "2024-03-10T00:05:00".
inline Date shanghai(const char *localTime)
{
    QDateTime dateTime = QDateTime::fromString(QLatin1String(localTime), Qt::ISODate);
    dateTime.setTimeZone(QTimeZone("Asia/Shanghai"));
    return Date::fromDateTime(dateTime);
}

/// A Wednesday afternoon in the family's zone, inside the default viewing hours, and its
/// family day.
inline Date wednesdayAfternoon()
{
    return shanghai("2024-03-13T15:00:00");
}
inline const QString wednesday = QStringLiteral("2024-03-13");

/// The keyring as far as ledgers go: which ones it records as signed. A ledger is recorded
/// once its database opened, as the child profile store records it.
class KeyringRecords {
public:
    std::unique_ptr<TrainingStore> open(const TrainingFile &file, const QString &owner, bool checkLocalWallet = false)
    {
        auto store = file.open(ledgerKey(), false, std::nullopt, checkLocalWallet,
                               LedgerBinding{owner, m_recorded.contains(owner)});
        m_recorded.insert(owner);
        return store;
    }

private:
    QSet<QString> m_recorded;
};

class LedgerStore {
public:
    explicit LedgerStore(bool familyRequired = false, const std::optional<QByteArray> &key = ledgerKey())
        : m_store(m_file.open(key, familyRequired))
    {
    }

    const TrainingFile &file() const { return m_file; }
    TrainingStore &store() { return *m_store; }

    template <class Fn>
    auto write(Fn &&fn)
    {
        return m_store->queue().write(std::forward<Fn>(fn));
    }

    qint64 count(const QString &sql)
    {
        return m_store->queue().read([&sql](Database &database) { return database.fetchScalar<qint64>(sql); });
    }

    QList<WalletEvent> events(const std::optional<QString> &day = std::nullopt)
    {
        return m_store->queue().read([&day](Database &database) { return WalletLedger::events(database, day); });
    }

    void append(const WalletEvent &event)
    {
        write([&event](Database &database) { WalletLedger::append(event, database); });
    }

    void setRules(const RewardRules &rules, qint64 generation = 0)
    {
        write([&](Database &database) {
            RewardState::write(AppliedRewards{rules, 1, generation, std::nullopt}, RewardState::Key::policy, database);
        });
    }

private:
    TrainingFile m_file;
    std::unique_ptr<TrainingStore> m_store;
};

} // namespace kivora::testing
