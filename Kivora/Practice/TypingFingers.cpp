/*
 * Turns the core's optional Finger into plain ints and strings for QML, keeping no state between
 * calls.
 */
#include "Kivora/Practice/TypingFingers.h"

#include "KivoraCore/Typing/Finger.h"

namespace kivora {

int TypingFingers::fingerOf(const QString &key) const
{
    const std::optional<Finger> finger = Finger::forKey(key);
    return finger ? finger->rawValue() : -1;
}

QString TypingFingers::name(int finger) const
{
    // The -1 that fingerOf returns can be passed straight in: it matches no finger, so the name is
    // empty.
    const std::optional<Finger> known = Finger::fromRawValue(finger);
    return known ? known->name() : QString();
}

QString TypingFingers::homeKey(int finger) const
{
    const std::optional<Finger> known = Finger::fromRawValue(finger);
    return known ? known->homeKey() : QString();
}

} // namespace kivora
