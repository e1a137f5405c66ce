#pragma once

#include "KivoraCore/Household/LearningSettings.h"
#include "KivoraCore/Wallet/RewardCommand.h"
#include "KivoraCore/Wallet/RewardRules.h"

#include <QString>
#include <QUuid>

#include <variant>

namespace kivora {

/// One parent edit of a child (FamilyPairing::ChildEdit), applied by HouseholdChild::apply.
/// Made through the named constructors, which pair each kind with its value.
struct ChildEdit {
    enum class Kind {
        viewingPaused,
        assign,
        recoverLost,
        rename,
        learning,
        rewards,
        command,
        unpair,
        cancelTransfer,
        resetPIN,
    };
    using Value = std::variant<std::monostate, bool, QUuid, QString, LearningSettings, RewardRules, RewardCommand>;

    /// Pause (true) or resume the child's video viewing.
    static ChildEdit viewingPaused(bool paused) { return {Kind::viewingPaused, paused}; }
    /// Put the child on that computer, or start handing it over there.
    static ChildEdit assign(const QUuid &mac) { return {Kind::assign, mac}; }
    /// Move the child to that computer from its last cloud backup, without the old one.
    static ChildEdit recoverLost(const QUuid &mac) { return {Kind::recoverLost, mac}; }
    static ChildEdit rename(const QString &name) { return {Kind::rename, name}; }
    static ChildEdit learning(const LearningSettings &settings) { return {Kind::learning, settings}; }
    static ChildEdit rewards(const RewardRules &rules) { return {Kind::rewards, rules}; }
    /// Queue one wallet command for the child's computer.
    static ChildEdit command(const RewardCommand &command) { return {Kind::command, command}; }
    /// Take the child off its computer.
    static ChildEdit unpair() { return {Kind::unpair, std::monostate()}; }
    static ChildEdit cancelTransfer() { return {Kind::cancelTransfer, std::monostate()}; }
    static ChildEdit resetPIN() { return {Kind::resetPIN, std::monostate()}; }

    Kind kind = Kind::cancelTransfer;
    Value value;

    bool operator==(const ChildEdit &) const = default;
};

} // namespace kivora
