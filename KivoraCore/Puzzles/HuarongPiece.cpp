/*
 * Names pieces by raw value: 0 to 5 index the table, higher values share the soldier's name.
 */
#include "KivoraCore/Puzzles/HuarongPiece.h"

namespace kivora {

QString huarongTitle(HuarongPiece piece)
{
    static constexpr std::array<const char *, 6> named{"曹操", "关羽", "张飞", "赵云", "马超", "黄忠"};
    const int raw = int(piece);
    return QString::fromUtf8(raw < int(named.size()) ? named[raw] : "兵");
}

} // namespace kivora
