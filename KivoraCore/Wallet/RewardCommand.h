#pragma once

#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraCore/Wallet/RewardCatalogEdit.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// A parent's command to this computer's wallet, executed once and recorded under
/// "parent_cmd:" + id.
struct RewardCommand {
    /// The retired actions of earlier versions still decode, under their old raw values,
    /// so a household record that holds one stays readable.
    enum class Action {
        editCatalog,
        adjust,
        deliver,
        refund,
        endViewing,
        resetMacPIN,
        retiredGradeReview,
        retiredRestore,
        retiredRejection,
    };

    QUuid id;
    Action action = Action::adjust;
    /// Signed tickets that `adjust` adds; unused by the other actions.
    qint64 amount = 0;
    /// The ledger note of `adjust`, the order message of `deliver` and `refund`.
    QString reason;
    /// The gift order that `deliver` and `refund` settle.
    std::optional<QUuid> orderID;
    /// The change that `editCatalog` applies.
    std::optional<RewardCatalogEdit> catalogEdit;
    /// The parent PIN verifier that `resetMacPIN` installs.
    std::optional<PINVerifier> newPIN;

    bool isRetired() const;

    static RewardCommand fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const RewardCommand &) const = default;
};

constexpr auto jsonRawValues(RewardCommand::Action)
{
    using A = RewardCommand::Action;
    return Json::rawValues<A>({
        {A::editCatalog, "editCatalog"},
        {A::adjust, "adjust"},
        {A::deliver, "deliver"},
        {A::refund, "refund"},
        {A::endViewing, "endViewing"},
        {A::resetMacPIN, "resetMacPIN"},
        {A::retiredGradeReview, "reviewGrade"},
        {A::retiredRestore, "restoreQuestion"},
        {A::retiredRejection, "rejectQuestion"},
    });
}

} // namespace kivora
