#pragma once

#include <QObject>

namespace kivora {

/// Ends the object behind a web view once the event loop is back, so that the view that
/// still refers to it is taken down first.
struct WebViewPlayerDeleter {
    void operator()(QObject *player) const { player->deleteLater(); }
};

} // namespace kivora
