#include "Kivora/Chat/MacChat.h"

namespace kivora {

MacChat &MacChat::shared()
{
    static MacChat *chat = new MacChat;
    return *chat;
}

MacChat::MacChat(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<> MacChat::refresh()
{
    co_return;
}

} // namespace kivora
