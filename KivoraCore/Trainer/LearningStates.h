#pragma once

#include <QObject>

/// The learning window's page and round states under names its views can use: QML names
/// only capitalised enumerators, while the model's pages (`Trainer::Page`) keep their own
/// lower-case names. Each page here has the value of the model's page of the same name, in
/// the same order, so the model's `page` compares equal to it. QML sees the namespace as
/// `LearningStates` (module Kivora.Practice).
namespace kivora::LearningStates {

Q_NAMESPACE

enum class Page {
    Assistant,
    Today,
    ConnectFamily,
    Messages,
    Typing,
    Reading,
    Vocabulary,
    Dictionary,
    Rewards,
    Videos,
    Games,
    Map,
    Files,
    Tutorial,
    Introduction,
    Ready,
    Practice,
    Result,
};
Q_ENUM_NS(Page)

/// The model's round: none yet, or the state of the current one.
enum class Round { None, Running, Paused, Finished };
Q_ENUM_NS(Round)

} // namespace kivora::LearningStates
