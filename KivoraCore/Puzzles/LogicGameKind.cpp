/*
 * Holds the words, titles and symbols of the logic puzzles in one table indexed by the enum value,
 * and asks the layout classes for level counts. Saving and loading share that table: toJson writes
 * the word that rawValue reads, and fromJson compares the incoming word with the same column.
 * Changing a rawValue therefore makes data saved under the old word fail to decode.
 */
#include "KivoraCore/Puzzles/LogicGameKind.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Puzzles/MirrorLayout.h"
#include "KivoraCore/Puzzles/NonogramLayout.h"
#include "KivoraCore/Puzzles/SeatLayout.h"

namespace kivora {

namespace {

struct LogicGameTexts {
    const char *rawValue;
    const char *title;
    const char *symbol;
};

// Rows follow the order of Case, because the enum value is the index: codeBreaker is 2 and reads
// the third row.
constexpr std::array<LogicGameTexts, LogicGameKind::caseCount> logicGameTexts{{
    {"seating", "动物排座位", "pawprint.fill"},
    {"mirrors", "镜子点灯", "lightbulb.max.fill"},
    {"codeBreaker", "密码侦探", "lock.open.fill"},
    {"nonogram", "数织绘卷", "square.grid.3x3.fill"},
}};

} // namespace

QString LogicGameKind::rawValue() const
{
    return QString::fromUtf8(logicGameTexts[m_case].rawValue);
}

QString LogicGameKind::title() const
{
    return QString::fromUtf8(logicGameTexts[m_case].title);
}

QString LogicGameKind::symbol() const
{
    return QString::fromUtf8(logicGameTexts[m_case].symbol);
}

int LogicGameKind::levelCount(ComputerDifficulty difficulty) const
{
    switch (m_case) {
    case seating:
        return int(SeatLayout::levels(difficulty).size());
    case mirrors:
        return int(MirrorLayout::levels(difficulty).size());
    case nonogram:
        return int(NonogramLayout::levels(difficulty).size());
    case codeBreaker:
        break;
    }
    // codeBreaker has no level table, so level 1 is its only valid level at every difficulty.
    return 1;
}

LogicGameKind LogicGameKind::fromJson(const QJsonValue &value)
{
    const QString word = Json::decode<QString>(value);
    for (LogicGameKind kind : allCases()) {
        if (kind.rawValue() == word)
            return kind;
    }
    throw DecodingError(JsonPath(), QStringLiteral("Cannot initialize LogicGameKind from invalid String value ") + word);
}

} // namespace kivora
