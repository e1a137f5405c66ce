#pragma once

// The data folder the parent centre's tests share: an isolated data root with three
// children (two of this computer alone, one of the household) and a keychain in memory.

#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraCore/Profiles/ProfileTestSupport.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace kivora::test {

inline const QUuid xiaoming = kivora::testing::profileID(1);
inline const QUuid xiaohong = kivora::testing::profileID(2);
inline const QUuid householdChild = kivora::testing::profileID(3);

/// One isolated data root for the whole executable: the shared activity log keeps the
/// journal it opened first.
inline void isolateCentreData()
{
    static const bool isolated = [] {
        AppPaths::configure(true);
        return true;
    }();
    Q_UNUSED(isolated);
}

/// A fresh data root with the three children; call in `init()`.
inline void prepareCentreData()
{
    isolateCentreData();
    Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>());
    QDir root(AppPaths::dataRoot());
    root.removeRecursively();
    QDir().mkpath(root.path());
    UserDefaults::standard().remove(MacActivityLog::currentFamilyKey);
    UserDefaults::standard().remove(MacActivityLog::firstFamilyKey);
    testing::ProfileFolder::writeProfilesTo(root.path(),
                                            {ChildProfile::make(xiaoming, QStringLiteral("小明")),
                                             ChildProfile::make(xiaohong, QStringLiteral("小红")),
                                             testing::linkedProfile(3)});
}

/// Changes the tickets of a signed ledger row of `id` behind the wallet's back.
inline void tamperWithLedger(ChildSession &session, const QUuid &id)
{
    session.catalog()->store(id)->queue().write([](Database &database) {
        WalletLedger::append(testing::ledgerEvent("a", WalletEvent::Kind::typing, 3, testing::noonOfMarch(10),
                                                  "2024-03-10"),
                             database);
        database.execute("UPDATE rewardEvent SET data=replace(data,'3','9') WHERE id='a'");
    });
}

/// Appends `count` signed ledger rows of one day to the ledger of `id`, one second apart,
/// their ids `prefix` and a number; returns the ids in booking order.
inline QStringList appendLedgerRows(ChildSession &session, const QUuid &id, int count, const QString &prefix)
{
    QStringList ids;
    session.catalog()->store(id)->queue().write([&](Database &database) {
        for (int row = 0; row < count; ++row) {
            ids.append(prefix + QString::number(row).rightJustified(4, u'0'));
            WalletLedger::append(testing::ledgerEvent(ids.constLast(), WalletEvent::Kind::typing, 1,
                                                      testing::noonOfMarch(10).addingSeconds(row), "2024-03-10"),
                                 database);
        }
    });
    return ids;
}

/// The texts of `role` in the rows of a list model, top to bottom.
inline QStringList columnOf(const QAbstractItemModel &model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.data(model.index(row, 0), role).toString());
    return values;
}

/// The journal's lines, oldest first.
inline QList<QJsonObject> centreJournal()
{
    QFile file(QDir(AppPaths::dataRoot()).filePath(QStringLiteral("activity.jsonl")));
    QList<QJsonObject> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

} // namespace kivora::test
