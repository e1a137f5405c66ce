#pragma once

#include <QObject>
#include <QPointer>

namespace kivora {

/// Points `held` at `object` and moves `receiver`'s connection from the old object's `signal`
/// to the new one's, which calls `react`. Whether `held` changed.
template <class Object, class Signal, class Reaction>
bool followObject(QPointer<Object> &held, Object *object, QObject *receiver, Signal signal, Reaction react)
{
    if (object == held)
        return false;
    if (held)
        QObject::disconnect(held, nullptr, receiver, nullptr);
    held = object;
    if (object)
        QObject::connect(object, signal, receiver, react);
    return true;
}

} // namespace kivora
