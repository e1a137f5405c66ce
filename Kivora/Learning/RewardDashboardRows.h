#pragma once

#include "KivoraCore/Wallet/GiftItem.h"
#include "KivoraCore/Wallet/WalletView.h"
#include "KivoraCore/Wallet/RewardRules.h"
#include "KivoraCore/Wallet/WalletTotals.h"

#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace kivora {

/// The rows of the reward dashboard as its view draws them, built from the wallet the
/// learning window last loaded: texts, colour names of the palette and switches, in maps
/// the QML reads by key. Pure functions of their arguments.
namespace RewardDashboardRows {

/// The viewing minutes a child may pick, in the card's order.
const QList<qint64> &minuteChoices();
/// Seconds as hours, minutes and seconds: 1800 gives "0:30:00".
QString duration(qint64 seconds);
/// The sign always shown: "+5", "-3".
QString signedNumber(qint64 value);

/// One minutes option: minutes, title, costText, status, enabled, accessibleValue.
QVariantMap minuteOption(qint64 minutes, qint64 starPrice, qint64 balance, qint64 redeemable,
                         const std::optional<QString> &blockReason);

/// What one gift of the catalogue leaves of its stock under `report` (0 without a report).
qint64 remaining(const GiftItem &gift, const std::optional<WalletView> &report);
/// One gift row: id, name, details, priceText, remaining, remainingText, remainingColor,
/// shortfallText, isWish, wishText, wishIcon, exchangeText, canExchange, picture.
QVariantMap giftRow(const GiftItem &gift, const std::optional<WalletView> &report, qint64 balance);
/// The wish card of the first gift that is the wish (name, value, total, text); empty when
/// no gift of the catalogue is the wish.
QVariantMap wishCard(const QList<GiftItem> &gifts, const std::optional<WalletView> &report, qint64 balance);
/// The orders, newest first: id, name, statusText, color, picture, dateText, details, message.
QVariantList orderCards(const std::optional<WalletView> &report, const QSet<QString> &pendingOrders);
/// The last 50 ledger events, newest first: id, note, dateText, color, secondsText,
/// secondsColor, starsText.
QVariantList ledgerLines(const std::optional<WalletView> &report);
/// A picture's bytes as a data address an Image can show; empty when they do not decode.
QString pictureSource(const std::optional<QByteArray> &thumbnail);

} // namespace RewardDashboardRows

} // namespace kivora
