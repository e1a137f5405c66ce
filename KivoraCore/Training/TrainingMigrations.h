#pragma once

#include "KivoraCore/Database/DatabaseMigrator.h"

/// The schema of a training database: sixteen named migrations, applied once each in
/// this order, each in its own transaction.
namespace kivora::TrainingMigrations {

/// A migrator holding the sixteen migrations in order. The connection it runs on must
/// have the training SQL functions installed (the wallet migrations call them).
DatabaseMigrator migrator();

} // namespace kivora::TrainingMigrations
