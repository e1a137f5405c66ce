/*
 * Produces the modules of a group in two steps: fixedModules supplies the constant texts in
 * display order, then describeLiveState writes status, badge and lock from ModuleInputs. Nothing
 * is cached, so a module shows the inputs of the call that built it. The page in id ties the steps
 * together, and pageName turns the same value into the name QML uses.
 */
#include "Kivora/Learning/Module.h"

#include "KivoraCore/Puzzles/MiniGameKind.h"
#include "KivoraCore/Typing/Lesson.h"

#include <QMetaEnum>

#include <algorithm>

namespace kivora {

namespace {

using Page = Trainer::Page;

/// A module with its fixed texts; status, badge and lock are filled in afterwards.
Module fixedModule(Page page, const char *title, const char *icon, const char *colorName, const char *summary)
{
    Module module;
    module.id = page;
    // Title and summary hold Chinese text and need UTF-8 decoding; icon and colour names are plain
    // ASCII identifiers.
    module.title = QString::fromUtf8(title);
    module.icon = QString::fromLatin1(icon);
    module.colorName = QString::fromLatin1(colorName);
    module.summary = QString::fromUtf8(summary);
    return module;
}

// The order within each list is the order shown in the side column, and the dictionary row is
// placed relative to the vocabulary module.
QList<Module> fixedModules(ModuleGroup group)
{
    switch (group) {
    case ModuleGroup::study:
        return {
            fixedModule(Page::typing, "键盘指法", "keyboard", "brandPrimary",
                        "让十根手指找到自己的位置，一起闯过五级指法课。"),
            fixedModule(Page::reading, "打字练习", "character.textbox", "brandWarm",
                        "跟打短文和诗词，在字里行间读懂故事。"),
            fixedModule(Page::vocabulary, "背单词", "character.book.closed.fill", "brandMint",
                        "看图识词、听读发音，再来复习学过的词。"),
            fixedModule(Page::assistant, "AI 对话", "sparkles", "brandPrimary", "把好奇的问题说出来，和 AI 一起探索。"),
        };
    case ModuleGroup::play:
        return {
            fixedModule(Page::rewards, "我的奖励", "ticket.fill", "brandGold", "用心愿券换一份礼物，或兑换观看时长。"),
            fixedModule(Page::videos, "视频库", "film.stack", "brandCoral", "看看家长收藏的视频和允许访问的网站。"),
            fixedModule(Page::games, "小游戏", "gamecontroller.fill", "brandMint", "棋类对战、益智闯关与字母雨"),
        };
    case ModuleGroup::family:
        return {
            fixedModule(Page::files, "文件库", "folder.fill", "brandWarm", "查看家长分享的资料"),
            fixedModule(Page::map, "地图", "map.fill", "brandMint", "搜索地点、查看路线"),
            fixedModule(Page::connectFamily, "连接家人", "person.2.fill", "brandCoral", "和家人聊天或一起下棋"),
        };
    }
    // The switch has no default, so the compiler can warn when a new group is not handled; this
    // return covers a value outside the enum.
    return {};
}

/// "L2 · 上排键": the highest open lesson with the name of that lesson in the fixed table.
QString typingStatus(int unlocked)
{
    const QList<Lesson> &lessons = Lesson::all();
    // Lessons count from 1 and the table from 0: unlocked 2 reads index 1. Values of 0 or less use
    // the first name and values past the end use the last. The table must hold at least one
    // lesson, or the position becomes -1.
    const qsizetype position = std::min<qsizetype>(std::max(unlocked - 1, 0), lessons.size() - 1);
    return u'L' + QString::number(unlocked) + QStringLiteral(" · ") + lessons.at(position).name;
}

QString readingStatus(const ModuleInputs &inputs)
{
    // Tested first because it covers both languages; the input method alone opens only the Chinese
    // part.
    if (inputs.readingUnlock)
        return QStringLiteral("中英文跟打");
    return inputs.inputMethodUnlock ? QStringLiteral("中文跟打") : QStringLiteral("通关 L4 解锁");
}

QString familyStatus(const ModuleInputs &inputs)
{
    // Unread messages take precedence over the family state: 3 unread gives "3 条未读" even when a
    // family is linked.
    if (inputs.unreadMessages >= 1)
        return QString::number(inputs.unreadMessages) + QStringLiteral(" 条未读");
    return inputs.hasFamily ? QStringLiteral("已连接家庭") : QStringLiteral("可选");
}

/// Fills in the live status, badge and lock of `module`.
void describeLiveState(Module &module, const ModuleInputs &inputs)
{
    switch (module.id) {
    case Page::typing:
        module.status = typingStatus(inputs.unlocked);
        module.badge = u'L' + QString::number(inputs.unlocked);
        break;
    case Page::reading:
        module.status = readingStatus(inputs);
        // Either opening is enough to unlock the page, matching the texts of readingStatus, which
        // names the way to unlock just when both are false.
        module.locked = !inputs.readingUnlock && !inputs.inputMethodUnlock;
        break;
    case Page::vocabulary:
        module.status = QString::number(inputs.grade) + QStringLiteral(" 年级");
        module.badge = module.status;
        break;
    case Page::assistant:
        module.status = QStringLiteral("问答伙伴");
        break;
    case Page::rewards:
        module.status = QString::number(inputs.balance) + QStringLiteral(" 张心愿券");
        // The badge leaves out the ticket's name to stay short: a balance of 12 gives the status
        // "12 张心愿券" and the badge "12 张".
        module.badge = QString::number(inputs.balance) + QStringLiteral(" 张");
        break;
    case Page::videos:
        module.status = QString::number(inputs.playableVideos) + QStringLiteral(" 部视频 · ")
                        + QString::number(inputs.allowedSites) + QStringLiteral(" 个网站");
        break;
    case Page::games:
        module.status = QString::number(MiniGameKind::allCases().size()) + QStringLiteral(" 款益智游戏");
        break;
    case Page::files:
        module.status = QStringLiteral("图片与文档");
        break;
    case Page::map:
        module.status = QStringLiteral("百度地图");
        break;
    case Page::connectFamily:
        module.status = familyStatus(inputs);
        // At 0 the badge stays empty, which means no badge, instead of showing "0".
        if (inputs.unreadMessages >= 1)
            module.badge = QString::number(inputs.unreadMessages);
        break;
    // Pages that are not modules, such as today, keep empty live fields.
    default:
        break;
    }
    // Runs after the switch, because the reading case assigns locked and would overwrite an
    // earlier value. It can only add a lock, never lift one. canShow must hold a function: calling
    // an empty std::function throws.
    if (!inputs.canShow(module.id))
        module.locked = true;
}

} // namespace

QList<Module> Module::modules(ModuleGroup group, const ModuleInputs &inputs)
{
    QList<Module> modules = fixedModules(group);
    for (Module &module : modules)
        describeLiveState(module, inputs);
    return modules;
}

QString Module::pageName() const
{
    // valueToKey returns null for a value the enum does not name, which gives an empty string
    // here.
    return QString::fromLatin1(QMetaEnum::fromType<Trainer::Page>().valueToKey(int(id)));
}

QString Module::groupTitle(ModuleGroup group)
{
    switch (group) {
    case ModuleGroup::study:
        return QStringLiteral("天天学习");
    case ModuleGroup::play:
        return QStringLiteral("奖励与乐园");
    case ModuleGroup::family:
        return QStringLiteral("家庭与工具");
    }
    return {};
}

} // namespace kivora
