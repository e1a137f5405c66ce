#include "KivoraCore/BoardTables/BoardGameKind.h"

namespace kivora {

namespace {

struct BoardGameTexts {
    const char *rawValue;
    const char *title;
};

constexpr std::array<BoardGameTexts, BoardGameKind::caseCount> boardGameTexts{{
    {"junqi", "纸上军棋"},
    {"gomoku", "五子棋"},
    {"reversi", "黑白棋"},
    {"jungle", "斗兽棋"},
    {"xiangqi", "中国象棋"},
    {"chess", "国际象棋"},
    {"go", "围棋"},
}};

} // namespace

QString BoardGameKind::rawValue() const
{
    return QString::fromUtf8(boardGameTexts[m_case].rawValue);
}

QString BoardGameKind::title() const
{
    return QString::fromUtf8(boardGameTexts[m_case].title);
}

} // namespace kivora
