#pragma once

#include "KivoraCore/FamilyCloud/FamilyPIN.h"
#include "KivoraCore/FamilyCloud/PINBinding.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"

#include <QCoro/QCoroTask>

namespace kivora {

/// Where the family's admin PIN record lives: the family pairing's cloud zones. Both
/// operations throw one sentence for the parent (binding changed, record unreadable,
/// change tag moved, cloud errors).
class FamilyPINStore {
public:
    virtual ~FamilyPINStore() = default;

    /// The family admin PIN record of `binding`.
    virtual QCoro::Task<FamilyPIN> familyPIN(PINBinding binding) = 0;
    /// Writes `verifier` over the record read as `read`, only while it still carries that
    /// change tag.
    virtual QCoro::Task<> updateFamilyPIN(PINVerifier verifier, FamilyPIN read) = 0;
};

} // namespace kivora
