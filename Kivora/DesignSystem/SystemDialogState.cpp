/*
 * Holds one flag for the whole process, the same object for C++ and QML.
 */
#include "Kivora/DesignSystem/SystemDialogState.h"

#include <QQmlEngine>

namespace kivora {

SystemDialogState &SystemDialogState::shared()
{
    static SystemDialogState *state = new SystemDialogState();
    return *state;
}

SystemDialogState *SystemDialogState::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine could delete the object that shared() still hands out.
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

void SystemDialogState::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    emit openChanged();
}

} // namespace kivora
