#include "Kivora/AppShell/UpdateOutcome.h"

#include "KivoraCore/Foundation/EnumKeyName.h"

namespace kivora {

// Each name has the value of the check's outcome of the same name.
static_assert(int(UpdateOutcome::UpdateAvailable) == int(UpdateCheckResult::Outcome::updateAvailable));
static_assert(int(UpdateOutcome::UpToDate) == int(UpdateCheckResult::Outcome::upToDate));
static_assert(int(UpdateOutcome::Failed) == int(UpdateCheckResult::Outcome::failed));

UpdateOutcome::UpdateOutcome(QObject *parent) : QObject(parent) {}

QString UpdateOutcome::nameOf(UpdateCheckResult::Outcome outcome)
{
    return enumKeyName(Value(int(outcome)));
}

UpdateOutcome::Value UpdateOutcome::of(const QString &name)
{
    return enumOfKeyName<Value>(name).value_or(Failed);
}

} // namespace kivora
