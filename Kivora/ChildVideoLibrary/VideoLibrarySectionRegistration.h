#pragma once

#include "KivoraCore/Video/VideoLibrarySection.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

/// Makes the sections of the child's video library known to QML as `VideoLibrarySection`.
namespace kivora::VideoLibrarySectionRegistration {

Q_NAMESPACE
QML_NAMED_ELEMENT(VideoLibrarySection)
QML_NAMESPACE_EXTENDED(kivora::VideoLibrarySections)

} // namespace kivora::VideoLibrarySectionRegistration
