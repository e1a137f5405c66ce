#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// How a host entered the parent centre; QML names the values `ParentCenterEntry.Setup`
/// and `ParentCenterEntry.Authorized`.
namespace ParentCenterEntry {
Q_NAMESPACE
QML_ELEMENT

enum class Access {
    /// No parent PIN is set up yet: the centre opened so that the parent can set one up.
    Setup,
    /// The parent was verified.
    Authorized,
};
Q_ENUM_NS(Access)

} // namespace ParentCenterEntry

using ParentCenterAccess = ParentCenterEntry::Access;

} // namespace kivora
