/*
 * Keeps one compile-time table that ties each module to its stored name and its display title, and
 * sorts log entries into modules by their texts. Lookups by module index the table directly, while
 * lookups by stored name scan it, so both directions, JSON included, share the same rows.
 * Classification uses separate lists of exact action and detail texts and has a fallback for every
 * input, whereas decoding a stored name can fail. Everything here is constant data, so no call
 * depends on an earlier one.
 */
#include "KivoraCore/Activity/ActivityModule.h"

#include "KivoraCore/Foundation/JsonCoding.h"

#include <algorithm>
#include <span>
#include <utility>

namespace kivora {

namespace {

using M = ActivityModule;

struct ModuleFacts {
    ActivityModule module;
    const char *rawValue;
    const char *title;
};

// In case order: allCases()[i] is table[i].module.
constexpr std::array<ModuleFacts, M::caseCount> table{{
    {M::videoWatching, "videoWatching", "视频观看"},
    {M::videoLibrary, "videoLibrary", "视频库"},
    {M::fileLibrary, "fileLibrary", "文件库"},
    {M::typing, "typing", "键盘指法"},
    {M::reading, "reading", "打字练习"},
    {M::vocabulary, "vocabulary", "背单词"},
    {M::games, "games", "小游戏"},
    {M::rewards, "rewards", "我的奖励"},
    {M::map, "map", "地图"},
    {M::messages, "messages", "家人消息"},
    {M::home, "home", "学习大厅"},
    {M::childSession, "childSession", "孩子登录与退出"},
    {M::lifecycle, "lifecycle", "应用运行"},
    {M::security, "security", "验证与安全"},
    {M::management, "management", "家长管理"},
}};

// Compares the rows with `allCases()`, not with the enumerators' numbers, so `allCases()` must
// itself keep the enum's declaration order for the indexing in `factsOf` to hold.
constexpr bool tableFollowsCaseOrder()
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].module != M::allCases()[i])
            return false;
    }
    return true;
}
static_assert(tableFollowsCaseOrder());

// Uses the enumerator's number as the row: `childSession` is 11 and finds the twelfth row. A new
// module therefore needs its row at the same place as its enumerator.
const ModuleFacts &factsOf(ActivityModule module)
{
    return table[std::size_t(module.value())];
}

/// The page a child has open, named by the detail of a "学习活动" entry.
constexpr std::pair<QStringView, ActivityModule> learningPages[]{
    {u"正在查看视频库", M::videoLibrary},
    {u"正在查看键盘指法", M::typing},
    {u"正在练习打字", M::typing},
    {u"正在练打英文", M::reading},
    {u"正在练打中文", M::reading},
    {u"正在背单词", M::vocabulary},
    {u"正在玩小游戏", M::games},
    {u"正在查看奖励", M::rewards},
    {u"正在查看地图", M::map},
    {u"正在查看家人消息", M::messages},
};

constexpr QStringView securityActions[]{
    u"设备安全事件", u"孩子登录失败", u"孩子登录取消",
    u"家长验证通过", u"家长验证取消", u"家长验证失败",
    u"设置家长 PIN", u"修改家长 PIN", u"重置家长 PIN",
    u"绑定家长 Touch ID", u"关闭家长 Touch ID", u"保存安全问题",
    u"修改管理中心验证方式", u"关闭孩子 PIN", u"保存孩子 PIN",
    u"修改孩子 PIN 失败",
};

constexpr QStringView managementActions[]{
    u"创建孩子档案", u"管理档案", u"修改孩子昵称", u"修改学习年级",
    u"修改中文输入法跟打", u"提前解锁阅读打字", u"启用登录时启动", u"关闭登录时启动",
};

bool isOneOf(QStringView text, std::span<const QStringView> texts)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

ActivityModule learningPageModule(QStringView detail)
{
    for (const auto &[page, module] : learningPages) {
        if (page == detail)
            return module;
    }
    // A page text not listed still counts as learning activity, so it falls to `home` rather than
    // `lifecycle`.
    return M::home;
}

} // namespace

ActivityModule ActivityModule::classify(QStringView action, QStringView detail)
{
    if (action == u"学习活动")
        return learningPageModule(detail);
    if (action == u"孩子登录" || action == u"孩子退出")
        return childSession;
    // Whole texts are compared, so "孩子登录失败" passes the test for "孩子登录" above and lands here as
    // `security`.
    if (isOneOf(action, securityActions))
        return security;
    if (isOneOf(action, managementActions))
        return management;
    return lifecycle;
}

// Case matters: "typing" is found, "Typing" gives nothing.
std::optional<ActivityModule> ActivityModule::fromRawValue(QStringView text)
{
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const ModuleFacts &facts) { return QLatin1StringView(facts.rawValue) == text; });
    return found == table.end() ? std::nullopt : std::optional(found->module);
}

QString ActivityModule::rawValue() const
{
    return QString::fromLatin1(factsOf(*this).rawValue);
}

QString ActivityModule::title() const
{
    // Titles hold Chinese text and need UTF-8; the raw values are plain ASCII, for which Latin-1
    // is enough.
    return QString::fromUtf8(factsOf(*this).title);
}

ActivityCategory ActivityModule::category() const
{
    // A module not named here counts as `usage`, including one added later.
    const bool application = m_value == lifecycle || m_value == security || m_value == management;
    return application ? ActivityCategory::application : ActivityCategory::usage;
}

ActivityModule ActivityModule::fromJson(const QJsonValue &value)
{
    const QString text = JsonCoding<QString>::decode(value, {});
    if (const std::optional<ActivityModule> module = fromRawValue(text))
        return *module;
    throw DecodingError(JsonPath(), "Unknown raw value \"" + text + "\".");
}

QJsonValue ActivityModule::toJson() const
{
    return rawValue();
}

} // namespace kivora
