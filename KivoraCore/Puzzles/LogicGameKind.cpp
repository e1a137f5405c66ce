#include "KivoraCore/Puzzles/LogicGameKind.h"

namespace kivora {

namespace {

struct LogicGameTexts {
    const char *rawValue;
    const char *title;
    const char *symbol;
};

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

} // namespace kivora
