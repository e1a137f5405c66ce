/*
 * Builds the ticket label as plain text and then cuts it at the amount, so that QML can style that
 * part apart. The prize travels to QML and back as a map that prizeMap() writes and labelParts()
 * reads, so both must use the same two keys.
 */
#include "Kivora/MiniGames/GameTicketText.h"

#include "KivoraCore/Wallet/GameRewardResult.h"
#include "KivoraCore/Wallet/GameRewards.h"

namespace kivora {

QString GameTicketText::text(const GameRewardResult &prize, bool settled, const QString &accomplishment)
{
    return settled ? GameRewards::resultText(prize.amount, prize.reason)
                   : GameRewards::offerText(accomplishment, prize.amount, prize.reason);
}

QVariantMap GameTicketText::parts(const GameRewardResult &prize, bool settled, const QString &accomplishment)
{
    const QString whole = text(prize, settled, accomplishment);
    const QString emphasis = QString::number(prize.amount) + QStringLiteral(" 张心愿券");
    const qsizetype at = whole.indexOf(emphasis);
    if (at < 0)
        return {{"before", whole}, {"emphasis", QString()}, {"after", QString()}};
    // The three parts join to the whole text again: for amount 5, "得 5 张心愿券！" gives "得 ", "5 张心愿券"
    // and "！".
    return {{"before", whole.left(at)}, {"emphasis", emphasis}, {"after", whole.mid(at + emphasis.size())}};
}

QVariantMap GameTicketText::labelParts(const QVariantMap &prize, bool settled, const QString &accomplishment) const
{
    // A missing key reads as amount 0 or an empty reason.
    const GameRewardResult value{prize.value("amount").toLongLong(), prize.value("reason").toString()};
    return parts(value, settled, accomplishment);
}

bool isWorthOffering(const GameRewardResult &offer)
{
    return offer.amount > 0 || !offer.reason.isEmpty();
}

QVariantMap prizeMap(const GameRewardResult &prize)
{
    return {{"amount", prize.amount}, {"reason", prize.reason}};
}

} // namespace kivora
