#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Household/Household.h"

#include <QCoroTask>

#include <QString>

#include <optional>
#include <utility>

namespace kivora {

class CloudContainer;

/// One copy of the parent's household on this computer's disk, in "parent-family-cache.json"
/// directly in the user's data folder ($XDG_DATA_HOME), with a date chosen by the caller.
///
/// The file carries the identity token of the cloud account that saved it and is given back
/// only to that same account; children are kept in summary form only. Loading never changes
/// the file: one of another account, or one that does not read, stays until the next save
/// replaces it. Nothing is kept while no account is signed in.
namespace HouseholdCache {

/// The file's path; throws PairingFailure when the data folder cannot be made.
QString fileURL();
/// Stores `household` under the account signed in to `container`; with no account signed
/// in, removes the file instead. Written atomically (the old file stays on any failure),
/// readable by this user only. Failures are thrown.
QCoro::Task<void> save(CloudContainer &container, Household household, Date date);
/// The household and date stored by the account signed in now, or none (no account, no
/// file, a file that does not read, a file of another account). Never fails.
QCoro::Task<std::optional<std::pair<Household, Date>>> load(CloudContainer &container);
/// Deletes the file; every failure is ignored.
void remove();

} // namespace HouseholdCache

} // namespace kivora
