#pragma once

#include <QString>
#include <QUuid>

namespace kivora {

/// A conversation as the chat page lists it; never stored as such.
struct AIThread {
    QUuid id;
    QString title;
    /// The route the conversation began under; only that route may continue it.
    QString destination;

    bool operator==(const AIThread &) const = default;
};

} // namespace kivora
