/*
 * Maps each section of the parent centre to fixed display texts through one constant table,
 * indexed by the section's enum value. Lookup by title runs the other way, scanning that table,
 * and hashing also goes through the title. Table rows and enum cases must therefore change
 * together.
 */
#include "Kivora/ParentCenter/ParentManagementSection.h"

#include <QHashFunctions>

#include <array>

namespace kivora {

namespace {

struct SectionLook {
    const char *title;
    const char *symbol;
    const char *medallion;
};

// In the order of the cases.
constexpr std::array<SectionLook, ParentManagementSection::count> sectionLooks{{
    {"孩子档案与学习", "person.2.fill", "brandGold"},
    {"学习简报", "chart.xyaxis.line", "brandGold"},
    {"学习文件", "folder.fill", "brandMint"},
    {"连接家人", "iphone", "brandMint"},
    {"礼品与兑换", "gift", "brandWarm"},
    {"心愿券流水", "ticket", "brandWarm"},
    {"应急控制", "hand.raised.fill", "brandCoral"},
    {"AI 设置", "sparkles", "brandPrimary"},
    {"视频库", "film.stack", "brandMint"},
    {"操作日志", "list.bullet.rectangle", "brandGold"},
    {"安全与系统", "gearshape", "brandWarm"},
    {"数据同步", "arrow.left.arrow.right", "brandMint"},
    {"关于", "info.circle", "brandPrimary"},
}};

} // namespace

QString ParentManagementSection::title() const
{
    return QString::fromUtf8(sectionLooks[m_case].title);
}

QString ParentManagementSection::symbol() const
{
    return QString::fromLatin1(sectionLooks[m_case].symbol);
}

QString ParentManagementSection::medallionColor() const
{
    return QString::fromLatin1(sectionLooks[m_case].medallion);
}

// Compares the titles exactly, case by case: "礼品与兑换" matches at index 4 and gives Rewards. Empty
// text matches no row.
std::optional<ParentManagementSection> ParentManagementSection::fromTitle(const QString &title)
{
    for (int index = 0; index < count; ++index) {
        const ParentManagementSection section{Case(index)};
        if (section.title() == title)
            return section;
    }
    return std::nullopt;
}

// Agrees with operator==, since equal cases share a title. Titles must stay distinct, or
// fromTitle() would find the first of two.
size_t qHash(const ParentManagementSection &section, size_t seed)
{
    return qHash(section.title(), seed);
}

} // namespace kivora
