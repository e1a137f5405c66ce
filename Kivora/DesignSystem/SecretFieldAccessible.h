#pragma once

class QQuickItem;

namespace kivora {

/// How a screen reader meets a password field that carries `SecretField.name`: as Qt Quick
/// shows any field (its role, states, caret and actions), but with its name, and with one
/// bullet for each character typed where Qt would hand out the text itself. GUI thread.
namespace SecretFieldAccessible {

/// Makes this interface the one of `field` (a text field of Qt Quick), in place of Qt
/// Quick's own: Qt's factories cannot be ordered (Qt Quick installs its own when the library
/// loads), but an interface registered for an object is the one every query returns. Does
/// nothing when the field has it already.
void adopt(QQuickItem *field);

} // namespace SecretFieldAccessible

} // namespace kivora
