#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// The fingers of the typing course as the keyboard guide reads them: which finger types
/// a key, its Chinese name and the key it rests on. QML sees it as the singleton
/// `TypingFingers`; fingers travel as their raw values 0 (left little) to 9 (right little).
class TypingFingers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// The raw value of the finger that types `key` (one character); -1 for a key no
    /// finger types.
    Q_INVOKABLE int fingerOf(const QString &key) const;
    /// The finger's Chinese name, e.g. "左手食指"; empty for a raw value outside 0 to 9.
    Q_INVOKABLE QString name(int finger) const;
    /// The key the finger rests on (" " for both thumbs); empty outside 0 to 9.
    Q_INVOKABLE QString homeKey(int finger) const;
};

} // namespace kivora
