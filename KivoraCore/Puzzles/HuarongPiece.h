#pragma once

#include <QString>

#include <array>

namespace kivora {

/// The ten blocks of Huarong; the raw value indexes every anchors array and is a piece's
/// JSON form.
enum class HuarongPiece { caoCao, guanYu, zhangFei, zhaoYun, maChao, huangZhong, soldier1, soldier2, soldier3, soldier4 };

inline constexpr int huarongPieceCount = 10;

inline constexpr std::array<HuarongPiece, huarongPieceCount> allHuarongPieces{
    HuarongPiece::caoCao,   HuarongPiece::guanYu,   HuarongPiece::zhangFei, HuarongPiece::zhaoYun,
    HuarongPiece::maChao,   HuarongPiece::huangZhong, HuarongPiece::soldier1, HuarongPiece::soldier2,
    HuarongPiece::soldier3, HuarongPiece::soldier4};

/// Cells across: 2 for Cao Cao and Guan Yu, 1 for the others.
constexpr int huarongWidth(HuarongPiece piece)
{
    return int(piece) < 2 ? 2 : 1;
}

/// Cells down: 1 for Guan Yu and the soldiers, 2 for the others.
constexpr int huarongHeight(HuarongPiece piece)
{
    return piece == HuarongPiece::guanYu || int(piece) > 5 ? 1 : 2;
}

/// "曹操", "关羽", "张飞", "赵云", "马超", "黄忠", or "兵" for a soldier.
QString huarongTitle(HuarongPiece piece);

/// A direction of a slide; never stored.
enum class HuarongDirection { up, down, left, right };

inline constexpr std::array<HuarongDirection, 4> allHuarongDirections{HuarongDirection::up, HuarongDirection::down,
                                                                      HuarongDirection::left, HuarongDirection::right};

constexpr int huarongDx(HuarongDirection direction)
{
    return direction == HuarongDirection::left ? -1 : direction == HuarongDirection::right ? 1 : 0;
}

constexpr int huarongDy(HuarongDirection direction)
{
    return direction == HuarongDirection::up ? -1 : direction == HuarongDirection::down ? 1 : 0;
}

} // namespace kivora
