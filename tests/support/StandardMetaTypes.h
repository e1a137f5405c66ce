#pragma once

// Optional standard types used as columns of data-driven tests. Declared here once: the
// test files of a module are compiled together, and a second declaration of the same
// type is an error.

#include <QMetaType>
#include <QString>

#include <optional>

Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)
