#pragma once

// Accounts of one family on one cloud folder, each with its own settings and FamilyPairing:
// the tests play the parents' phone and the computers side by side in one process.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"

#include <QTemporaryDir>
#include <QUuid>

#include <functional>
#include <memory>

namespace kivora::test {

/// One account's side of the family cloud.
struct FamilyAccount {
    QString account;
    std::unique_ptr<CloudContainer> container;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<FamilyPairing> pairing;

    FamilyPairing &operator*() const { return *pairing; }
    FamilyPairing *operator->() const { return pairing.get(); }
};

class HouseholdCloud {
public:
    HouseholdCloud();

    QString folder() const { return m_folder.path(); }
    /// A new account on the folder (or a second side of `account`), with fresh settings.
    FamilyAccount open(const QString &account = newCloudAccount());

    /// Makes the computer `device`'s two zones in `owner`'s private database, each with
    /// its marker naming `family`.
    static void makeDeviceZones(FamilyAccount &owner, const QUuid &device, const QUuid &family);
    /// Saves a record of `type` named `name` in `zone` of `owner` with `json` as payload
    /// and `fields`; gives the saved record.
    static CloudRecord saveRecord(FamilyAccount &owner, const QString &type, const QString &name,
                                  const CloudZoneID &zone, const QJsonValue &json,
                                  const QMap<QString, CloudValue> &fields = {});
    /// The owner's household zone "KivoraParents" with an empty directory, as read back.
    static Household createHousehold(FamilyAccount &owner, const QUuid &family = QUuid::createUuid());
    /// Accepts the share behind `url` for `account`.
    static void accept(FamilyAccount &account, const QUrl &url);

private:
    QTemporaryDir m_folder;
    int m_opened = 0;
};

/// The sentence `call` throws as an InactiveDeviceBinding; empty when it throws nothing.
QString inactiveBindingOf(const std::function<void()> &call);

} // namespace kivora::test
