#pragma once

#include "junqi-rules/Command.h"

#include <QJsonValue>

namespace kivora::JunqiCommandJson {

/// The board games' command from a command as the program's JSON coder read it (a board
/// page's message, a peer's or the family cloud's record), converted value by value: no text
/// is written out to be parsed again. Throws JunqiRules::JsonDecodingError as the engine's
/// own reader does, also for nesting deeper than it reads.
Command fromJson(const QJsonValue &json);

} // namespace kivora::JunqiCommandJson
