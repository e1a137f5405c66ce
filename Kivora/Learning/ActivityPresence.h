#pragma once

#include "KivoraCore/Activity/ActivityModule.h"
#include "KivoraCore/Trainer/Trainer.h"

#include <QString>

#include <functional>

namespace kivora {

class ChildSession;
class MacActivityLog;

/// Tells the parents what the child is doing in the learning window: on every page change
/// it stores a short presence text as the computer's current activity and appends one
/// "使用模块" line for the signed-in child to the activity journal. GUI thread only.
class ActivityPresence {
public:
    /// What one page says of the child.
    struct Line {
        /// The computer's current activity ("正在练习打字"...).
        QString presence;
        /// The journal line's detail: the presence text, "学习大厅" on the today page.
        QString detail;
        ActivityModule module;
    };

    static inline const QString action = QStringLiteral("使用模块");

    /// The line of `page`; `chineseReading` picks the reading page's Chinese text.
    static Line lineFor(Trainer::Page page, bool chineseReading);

    /// Writes through `journal` for the child `session` has selected; `setActivity` stores
    /// the computer's current activity.
    ActivityPresence(ChildSession &session, MacActivityLog &journal, std::function<void(const QString &)> setActivity);

    /// Stores the page's presence text, then journals it for the selected child (nothing
    /// without one). Never throws: a journal that cannot be written is reported by the
    /// journal's owner, and the child goes on.
    void writePresence(Trainer::Page page, bool chineseReading = false);

private:
    ChildSession &m_session;
    MacActivityLog &m_journal;
    std::function<void(const QString &)> m_setActivity;
};

} // namespace kivora
