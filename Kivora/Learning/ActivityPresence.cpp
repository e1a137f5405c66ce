/*
 * Turns the page shown in the learning window into a presence text and a journal entry. lineFor is
 * a pure mapping from page to texts and module, and writePresence feeds its result first to the
 * activity callback and then to the journal. The session supplies the selected child, whose
 * profile is looked up afresh on each write.
 */
#include "Kivora/Learning/ActivityPresence.h"

#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Session/ChildSession.h"

namespace kivora {

namespace {

using Page = Trainer::Page;

ActivityPresence::Line presenceLine(const char *presence, ActivityModule module)
{
    // One text serves as both presence and detail; a page that needs two different texts builds
    // its Line directly.
    const QString text = QString::fromUtf8(presence);
    return {text, text, module};
}

} // namespace

ActivityPresence::Line ActivityPresence::lineFor(Page page, bool chineseReading)
{
    switch (page) {
    case Page::assistant:
        return presenceLine("正在使用 AI 对话", ActivityModule::home);
    case Page::today:
        // The hall counts as idle for the current activity, while the journal still names the
        // place the child was in.
        return {QStringLiteral("空闲"), QStringLiteral("学习大厅"), ActivityModule::home};
    case Page::connectFamily:
        return presenceLine("正在查看连接家人", ActivityModule::home);
    case Page::messages:
        return presenceLine("正在查看家人消息", ActivityModule::messages);
    case Page::typing:
        return presenceLine("正在查看键盘指法", ActivityModule::typing);
    case Page::reading:
        return presenceLine(chineseReading ? "正在练打中文" : "正在练打英文", ActivityModule::reading);
    case Page::vocabulary:
        return presenceLine("正在背单词", ActivityModule::vocabulary);
    case Page::dictionary:
        return presenceLine("正在查字典", ActivityModule::home);
    case Page::rewards:
        return presenceLine("正在查看奖励", ActivityModule::rewards);
    case Page::videos:
        return presenceLine("正在查看视频库", ActivityModule::videoLibrary);
    case Page::games:
        return presenceLine("正在玩小游戏", ActivityModule::games);
    case Page::map:
        return presenceLine("正在查看地图", ActivityModule::map);
    case Page::files:
        return presenceLine("正在查看文件库", ActivityModule::fileLibrary);
    // These pages share the typing practice line after the switch. They are listed instead of
    // using a default, so a compiler that checks enum switches can point out a page added later.
    case Page::tutorial:
    case Page::introduction:
    case Page::ready:
    case Page::practice:
    case Page::result:
        break;
    }
    return presenceLine("正在练习打字", ActivityModule::typing);
}

ActivityPresence::ActivityPresence(ChildSession &session, MacActivityLog &journal,
                                   std::function<void(const QString &)> setActivity)
    : m_session(session), m_journal(journal), m_setActivity(std::move(setActivity))
{
}

void ActivityPresence::writePresence(Page page, bool chineseReading)
{
    const Line line = lineFor(page, chineseReading);
    // Stored before the selection is checked, so the current activity follows the page even when
    // no child is selected.
    m_setActivity(line.presence);
    if (!m_session.selected())
        return;
    for (const ChildProfile &profile : m_session.profiles()) {
        // The journal needs the whole profile, not just the id. A selected id that matches no
        // profile writes nothing, and returning at the match keeps it to one entry per call.
        if (profile.id == *m_session.selected()) {
            m_journal.record(profile.name, action, line.detail, &profile, line.module);
            return;
        }
    }
}

} // namespace kivora
