#pragma once

// Shared by the training and wallet-ledger tests: real training databases in a temporary
// folder, ledger events, and the sqlite3 and openssl command-line tools.

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/WalletEvent.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace kivora::testing {

inline QByteArray ledgerKey()
{
    return QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
}

/// A noon (UTC) of March 2024, so the family day is the same in every time zone within ±11 h.
inline Date noonOfMarch(int day)
{
    return Date::fromDateTime(QDateTime(QDate(2024, 3, day), QTime(12, 0), Qt::UTC));
}

inline WalletEvent ledgerEvent(const QString &id, WalletEvent::Kind kind, qint64 stars, Date date,
                               const QString &day, qint64 seconds = 0)
{
    return {id, kind, date, day, stars, seconds, QStringLiteral("测试"), 0, std::nullopt};
}

/// What a command-line tool did.
struct ToolRun {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

inline ToolRun runTool(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

/// A temporary folder holding one training database file.
class TrainingFile {
public:
    QString path() const { return m_folder.filePath(QStringLiteral("training.sqlite")); }

    /// Opens the store and waits for the check of every row that follows the opening: a
    /// ledger whose older rows fail it throws WalletIntegrityFailure as a failed opening
    /// does (a local wallet check, `checkLocalWallet`, reports it instead).
    std::unique_ptr<TrainingStore> open(const std::optional<QByteArray> &key = ledgerKey(), bool familyRequired = false,
                                        const std::optional<RewardReport> &confirmed = std::nullopt,
                                        bool checkLocalWallet = false,
                                        const std::optional<LedgerBinding> &binding = std::nullopt) const
    {
        auto store = std::make_unique<TrainingStore>(path(), key, familyRequired, confirmed, checkLocalWallet, binding);
        if (!store->olderRowsChecked().result() && !checkLocalWallet)
            throw WalletIntegrityFailure();
        return store;
    }

    /// Runs `sql` on the file through a plain connection without the training functions,
    /// as a program other than the store would.
    void executeOutsideStore(const QString &sql, const StatementArguments &arguments = {}) const
    {
        Database database(path());
        database.execute(sql, arguments);
    }

    /// Changes the tickets written in the ledger rows' data, leaving their signatures as they were.
    void rewriteStoredStars(qint64 from, qint64 to) const
    {
        executeOutsideStore(QStringLiteral("UPDATE rewardEvent SET data=CAST(replace(CAST(data AS TEXT), "
                                           "'\"stars\":%1', '\"stars\":%2') AS BLOB)")
                                .arg(from)
                                .arg(to));
    }

    /// Opens the store as the program opens a child's store: with its ledger binding, after
    /// a first opening that made the keyring record the ledger.
    std::unique_ptr<TrainingStore> openAsChildStore() const
    {
        const QString owner = QStringLiteral("training.sqlite");
        open(ledgerKey(), false, std::nullopt, false, LedgerBinding{owner, false});
        return open(ledgerKey(), false, std::nullopt, false, LedgerBinding{owner, true});
    }

private:
    QTemporaryDir m_folder;
};

/// Runs `script` on the file with the sqlite3 tool, as a child with a terminal would.
inline void runSqliteScript(const TrainingFile &file, const QString &script)
{
    const ToolRun run = runTool(QStringLiteral("sqlite3"), {file.path()}, script.toUtf8());
    QVERIFY2(run.exitCode == 0, run.errors.constData());
}

} // namespace kivora::testing
