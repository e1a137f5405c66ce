/*
 * Supplies the texts for each board game from one constant table, with the enum value as the row
 * index. The accessors convert the UTF-8 entries to QString on each call, and pageFile derives its
 * name from the raw value.
 */
#include "KivoraCore/BoardTables/BoardGameKind.h"

namespace kivora {

namespace {

struct BoardGameTexts {
    const char *rawValue;
    const char *title;
    const char *pageTitle;
    const char *symbol;
    const char *summary;
};

// Rows must stand in the order of the enum, because nothing else ties a row to its game. Swapping
// two would exchange their names and pages without a compile error.
constexpr std::array<BoardGameTexts, BoardGameKind::caseCount> boardGameTexts{{
    {"junqi", "纸上军棋", "军棋", "flag.2.crossed.fill", "双人暗棋 · 布阵、走棋，夺取对方军旗。"},
    {"gomoku", "五子棋", "五子棋", "circle.grid.3x3.fill",
     "黑先白后，在交叉点落子。横、竖或斜向连成五颗或更多即胜。"},
    {"reversi", "黑白棋", "黑白棋", "circle.lefthalf.filled",
     "黑棋先行。在格内落子，夹住并翻转对方棋子。双方都无处落子时，棋子多的一方获胜。"},
    {"jungle", "斗兽棋", "斗兽棋", "pawprint.fill", "红方先行。点选动物查看可走的位置，进入对方兽穴即可获胜。"},
    {"xiangqi", "中国象棋", "中国象棋", "circle.grid.cross", "红方先行。在交叉点上走棋，将死或困毙对方即可获胜。"},
    {"chess", "国际象棋", "国际象棋", "checkerboard.rectangle", "白方先行。点选棋子查看合法走法，将死对方的王即可获胜。"},
    {"go", "围棋", "围棋", "square.grid.3x3",
     "黑先白后，在交叉点落子围地。双方连续停着后标记死子，按中国数子法结算。"},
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

QString BoardGameKind::pageTitle() const
{
    return QString::fromUtf8(boardGameTexts[m_case].pageTitle);
}

QString BoardGameKind::symbol() const
{
    return QString::fromUtf8(boardGameTexts[m_case].symbol);
}

QString BoardGameKind::summary() const
{
    return QString::fromUtf8(boardGameTexts[m_case].summary);
}

// Junqi has the index page, while reversi, for example, gives "reversi.html".
QString BoardGameKind::pageFile() const
{
    return m_case == junqi ? QStringLiteral("index.html") : rawValue() + QStringLiteral(".html");
}

} // namespace kivora
