#pragma once

#include <QString>

#include <exception>

namespace kivora {

/// What the migration window shows for a failed step: the failure's own sentence, followed,
/// where that sentence does not already say it, by what the parents can do on this computer
/// (`sender`: the old computer, which serves the move; otherwise the new one). A failure
/// without a sentence of its own (a bare "std::exception") gets a general one.
QString migrationFailureText(const std::exception &failure, bool sender);

} // namespace kivora
