/*
 * Turns the wallet report, the gift catalogue and the ticket balance into maps and lists of
 * finished texts, colour names and switches, so the QML makes no wallet decisions of its own. The
 * small helpers in the unnamed namespace build one status, order or ledger entry, and the
 * functions below them pick the entries and their order. A gift's stock is worked out from the
 * report's orders. An absent report is a normal input: gifts then count as out of stock, and the
 * wish card and both lists come back empty.
 */
#include "Kivora/Learning/RewardDashboardRows.h"

#include "KivoraCore/Foundation/ChineseDateFormat.h"
#include "KivoraCore/Foundation/DurationText.h"
#include "KivoraCore/Foundation/UuidText.h"

#include <QBuffer>
#include <QImage>
#include <QTimeZone>
#include <algorithm>

namespace kivora::RewardDashboardRows {

namespace {

/// The most ledger lines the page lists.
constexpr qsizetype ledgerLineLimit = 50;
static_assert(WalletView::latestEntryLimit >= ledgerLineLimit, "the wallet view holds every line shown");

QString shownDate(Date date)
{
    return chineseFormatted(date, DateStyle::Abbreviated, TimeStyle::Shortened, QTimeZone::systemTimeZone());
}

// The first reason that applies wins: too few tickets, then the block, then the limit on minutes.
// With a cost of 10 and a balance of 8 the text is "还差 2 张" even while viewing is blocked. Empty
// text means none of the three applies.
QString minutesStatus(qint64 minutes, qint64 cost, qint64 balance, qint64 redeemable,
                      const std::optional<QString> &blockReason)
{
    if (balance < cost)
        return QStringLiteral("还差 %1 张").arg(cost - balance);
    if (blockReason)
        return *blockReason;
    if (redeemable < minutes)
        return QStringLiteral("超出可兑时长");
    return QString();
}

QString orderColor(GiftOrder::Status status)
{
    switch (status) {
    case GiftOrder::Status::pending:
        return QStringLiteral("brandGold");
    case GiftOrder::Status::delivered:
        return QStringLiteral("brandMint");
    case GiftOrder::Status::returned:
        return QStringLiteral("brandCoral");
    }
    // Reached only by a value outside the three enumerators, which then looks like a pending
    // order. Without a default label the compiler can warn when a new status is not handled above.
    return QStringLiteral("brandGold");
}

QVariantMap orderCard(const GiftOrder &order, const WalletView &report, const QSet<QString> &pendingOrders)
{
    // The sync suffix needs all three: a wallet with a binding generation, an order still pending,
    // and its key in pendingOrders. The key is "gift_order:" plus the id as uuidText writes it, so
    // the set must be filled with that same spelling. With generation 0 the suffix never appears.
    const bool waitingForSync = report.generation >= 1 && order.status == GiftOrder::Status::pending
                                && pendingOrders.contains(QStringLiteral("gift_order:") + uuidText(order.id));
    return {{"id", uuidText(order.id)},
            {"name", order.gift.name},
            {"statusText", order.statusText() + (waitingForSync ? QStringLiteral(" · 待同步") : QString())},
            {"color", orderColor(order.status)},
            {"picture", pictureSource(order.gift.thumbnail)},
            {"dateText", shownDate(order.date) + QStringLiteral(" · %1 张心愿券").arg(order.gift.price)},
            {"details", order.gift.details.value_or(QString())},
            {"message", order.message}};
}

QVariantMap ledgerLine(const WalletEvent &event)
{
    // Tickets decide the colour of the line, and seconds count only when no tickets moved. An
    // event with -5 tickets and 300 seconds is coral, while its seconds text keeps its own gold.
    const qint64 sign = event.stars != 0 ? event.stars : event.seconds;
    return {{"id", event.id},
            {"note", event.displayNote()},
            {"dateText", shownDate(event.date)},
            {"color", sign < 0 ? QStringLiteral("brandCoral") : QStringLiteral("brandMint")},
            {"secondsText", event.seconds != 0 ? QStringLiteral("%1 秒").arg(event.seconds) : QString()},
            {"secondsColor", event.seconds > 0 ? QStringLiteral("brandGold") : QStringLiteral("brandCoral")},
            {"starsText", event.stars != 0 ? signedNumber(event.stars) + QStringLiteral(" 张") : QString()}};
}

} // namespace

const QList<qint64> &minuteChoices()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid for callers.
    static const QList<qint64> choices{1, 5, 10, 20};
    return choices;
}

QString duration(qint64 seconds)
{
    return DurationText::clock(seconds);
}

QString signedNumber(qint64 value)
{
    // Negative numbers bring their own minus, so only positive ones need a sign added; zero stays
    // "0".
    return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value);
}

QVariantMap minuteOption(qint64 minutes, qint64 starPrice, qint64 balance, qint64 redeemable,
                         const std::optional<QString> &blockReason)
{
    // At 2 tickets a minute, 5 minutes cost 10.
    const qint64 cost = starPrice * minutes;
    const QString costText = QStringLiteral("需 %1 张券").arg(cost);
    const QString status = minutesStatus(minutes, cost, balance, redeemable, blockReason);
    // The enabled switch follows redeemable and blockReason, while balance affects only the status
    // text. The accessible value joins cost and status, so a screen reader also gets the reason.
    return {{"minutes", minutes},
            {"title", QStringLiteral("兑换 %1 分钟").arg(minutes)},
            {"costText", costText},
            {"status", status},
            {"enabled", redeemable >= minutes && !blockReason},
            {"accessibleValue", status.isEmpty() ? costText : costText + QStringLiteral("，") + status}};
}

qint64 remaining(const GiftItem &gift, const std::optional<WalletView> &report)
{
    // Zero without a report makes giftRow show "已兑完" and keeps the exchange switch off until a
    // wallet is loaded.
    return report ? gift.remainingStock(report->orders) : 0;
}

QVariantMap giftRow(const GiftItem &gift, const std::optional<WalletView> &report, qint64 balance)
{
    const qint64 left = remaining(gift, report);
    const bool isWish = report && report->wish == gift.id;
    // The shortfall is shown only while stock is left: price 30 and balance 12 give "还差 18 张心愿券",
    // but a sold-out gift shows none. The trailing underscore is there because short is a C++
    // keyword.
    const bool short_ = left >= 1 && balance < gift.price;
    return {{"id", uuidText(gift.id)},
            {"name", gift.name},
            {"details", gift.details.value_or(QString())},
            {"priceText", QStringLiteral("%1 张心愿券").arg(gift.price)},
            {"remaining", left},
            {"remainingText", QStringLiteral("剩余 %1 件").arg(left)},
            {"remainingColor", left > 0 ? QStringLiteral("brandMint") : QStringLiteral("brandCoral")},
            {"shortfallText", short_ ? QStringLiteral("还差 %1 张心愿券").arg(gift.price - balance) : QString()},
            {"isWish", isWish},
            {"wishText", isWish ? QStringLiteral("当前心愿") : QStringLiteral("设为心愿")},
            {"wishIcon", isWish ? QStringLiteral("heart.fill") : QStringLiteral("heart")},
            {"exchangeText", left > 0 ? QStringLiteral("兑换") : QStringLiteral("已兑完")},
            {"canExchange", left > 0 && balance >= gift.price},
            {"picture", pictureSource(gift.thumbnail)}};
}

QVariantMap wishCard(const QList<GiftItem> &gifts, const std::optional<WalletView> &report, qint64 balance)
{
    if (!report || !report->wish)
        return {};
    // The wish is stored as an id only, so it may name a gift that is not in this list; the card
    // is then empty.
    const auto wish = std::find_if(gifts.cbegin(), gifts.cend(),
                                   [&report](const GiftItem &gift) { return gift.id == *report->wish; });
    if (wish == gifts.cend())
        return {};
    // Clamped at zero so that a surplus does not overfill the bar. Price 30 with balance 12 gives
    // shortfall 18 and value 12 of 30; balance 45 gives 30 of 30.
    const qint64 shortfall = std::max<qint64>(wish->price - balance, 0);
    return {{"name", QStringLiteral("心愿 · ") + wish->name},
            {"value", double(wish->price - shortfall)},
            {"total", double(std::max<qint64>(wish->price, 1))},
            {"text", shortfall > 0 ? QStringLiteral("还差 %1 张心愿券").arg(shortfall)
                                   : QStringLiteral("心愿券攒够了，可以兑换")}};
}

QVariantList orderCards(const std::optional<WalletView> &report, const QSet<QString> &pendingOrders)
{
    QVariantList cards;
    if (!report)
        return cards;
    // Walking backwards gives newest first because the report keeps its orders oldest first.
    for (auto order = report->orders.crbegin(); order != report->orders.crend(); ++order)
        cards.append(orderCard(*order, *report, pendingOrders));
    return cards;
}

QVariantList ledgerLines(const std::optional<WalletView> &report)
{
    QVariantList lines;
    if (!report)
        return lines;
    const QList<WalletEvent> &entries = report->latestEntries;
    // With 70 entries first is 20, so indexes 69 down to 20 are listed; with 30 it is 0 and all
    // are. The signed type matters: for an empty list the loop starts at -1 and ends at once.
    const qsizetype first = std::max<qsizetype>(entries.size() - ledgerLineLimit, 0);
    for (qsizetype index = entries.size() - 1; index >= first; --index)
        lines.append(ledgerLine(entries.at(index)));
    return lines;
}

QString pictureSource(const std::optional<QByteArray> &thumbnail)
{
    QImage image;
    // Decoding detects the image format from the bytes. Encoding again as PNG below makes the data
    // match the fixed image/png prefix, whatever format was stored.
    if (!thumbnail || !image.loadFromData(*thumbnail))
        return QString();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace kivora::RewardDashboardRows
