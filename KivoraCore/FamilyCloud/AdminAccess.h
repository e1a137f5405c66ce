#pragma once

#include "KivoraCore/FamilyCloud/ParentEntryMethod.h"

#include <QCoro/QCoroTask>

#include <functional>

/// The switch of the parent centre's entry method back from phone approval to the local
/// parent PIN. GUI thread.
namespace kivora::AdminAccess {

struct EntryMethodAccess {
    /// The stored entry method (the local PIN when none is stored); throws when unreadable.
    std::function<ParentEntryMethod()> read;
    /// Asks for the desktop's administrator right: true when granted.
    std::function<QCoro::Task<bool>()> askAdministrator;
    /// Whether the parent PIN record holds a PIN; throws when unreadable.
    std::function<bool()> hasLocalPIN;
    /// Stores an entry method; throws when it cannot.
    std::function<void(const ParentEntryMethod &)> write;
};

/// Writes the local PIN as the entry method once an administrator agreed, the method did
/// not change meanwhile and a local PIN exists. Refusals are `PairingFailure` sentences;
/// failures of `access` pass through unchanged.
QCoro::Task<> checkEntryMethod(EntryMethodAccess access);

} // namespace kivora::AdminAccess
