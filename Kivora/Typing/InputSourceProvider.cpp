/*
 * Stores the source before signalling; stays silent when id and language are unchanged.
 */
#include "Kivora/Typing/InputSourceProvider.h"

namespace kivora {

void InputSourceProvider::setCurrent(const std::optional<InputSource> &source)
{
    if (m_current == source)
        return;
    m_current = source;
    emit currentSourceChanged();
}

} // namespace kivora
