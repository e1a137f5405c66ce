#pragma once

#include "KivoraPlatform/Authorization/AdministratorRight.h"

namespace kivora {

/// A desktop with no authority to ask for the administrator right: every request is
/// answered `unavailable`, which counts as not granted.
class UnavailableAdministratorRight final : public AdministratorRight {
public:
    QCoro::Task<Answer> request() override { co_return Answer::unavailable; }
};

} // namespace kivora
