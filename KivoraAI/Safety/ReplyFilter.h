#pragma once

#include <QString>

namespace kivora {

/// False when `text` mentions any of the blocked terms (links, messaging contacts, QR codes,
/// violence, self-harm, pornography, gambling, group invitations, purchase links), in any
/// letter case and also inside longer words.
bool isAcceptableReply(const QString &text);

} // namespace kivora
