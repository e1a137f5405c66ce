/*
 * Searches a reply for a fixed list of terms and refuses it at the first one found; an empty reply
 * passes.
 */
#include "KivoraAI/Safety/ReplyFilter.h"

#include <QStringList>

namespace kivora {

bool isAcceptableReply(const QString &text)
{
    // Terms match as plain substrings, so "https:" needs its own entry: "http:" does not occur in
    // it.
    static const QStringList blockedReplyTerms{
        QStringLiteral("http:"), QStringLiteral("https:"), QStringLiteral("www."), QStringLiteral("微信号"),
        QStringLiteral("加微信"), QStringLiteral("二维码"), QStringLiteral("枪杀"), QStringLiteral("自杀"),
        QStringLiteral("色情"), QStringLiteral("赌博"), QStringLiteral("porn"), QStringLiteral("casino"),
        QStringLiteral("加群"), QStringLiteral("购买链接")};
    for (const QString &term : blockedReplyTerms) {
        if (text.contains(term, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

} // namespace kivora
