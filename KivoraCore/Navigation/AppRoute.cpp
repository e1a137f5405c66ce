/*
 * Builds navigation routes and derives their titles, names and hashes. A route pairs m_case with a
 * variant payload, and the functions switch on the case before they fetch the payload type that
 * belongs to it. The two must agree, or std::get throws. Titles of works and words come from
 * lookups that setTitleSources installs for all routes.
 */
#include "KivoraCore/Navigation/AppRoute.h"

#include <QHashFunctions>
#include <QMetaEnum>

namespace kivora {

namespace {

// A function-local static is built on first use, so it does not depend on the initialization order
// of other globals. Its lookups stay empty until setTitleSources runs.
AppRoute::TitleSources &titleSources()
{
    static AppRoute::TitleSources sources;
    return sources;
}

/// The lookup's answer, or `fallback` without a lookup or an answer.
QString lookUp(const std::function<std::optional<QString>(const QString &)> &lookup, const QString &key,
               const QString &fallback)
{
    // Calling an empty std::function would throw.
    if (!lookup)
        return fallback;
    return lookup(key).value_or(fallback);
}

} // namespace

void AppRoute::setTitleSources(TitleSources sources)
{
    // Replaces the whole set, so a lookup left empty in the new one falls back to fixed text.
    titleSources() = std::move(sources);
}

AppRoute AppRoute::games(const std::optional<MiniGameKind> &kind)
{
    // Without a kind the payload is std::monostate, while the case stays `games`.
    return kind ? AppRoute(Case::games, *kind) : AppRoute(Case::games, std::monostate());
}

AppRoute AppRoute::videos(const std::optional<RewardPlayerSelectionID> &selection)
{
    return selection ? AppRoute(Case::videos, *selection) : AppRoute(Case::videos, std::monostate());
}

AppRoute AppRoute::forPage(Trainer::Page page)
{
    using enum Trainer::Page;
    // Pages with a route case of their own are sent there, not wrapped as a plain page, so that
    // one destination does not get two different routes. The five lesson pages all become the same
    // typing lesson route.
    switch (page) {
    case reading:
        return AppRoute::reading(ReadingRoute::catalog());
    case vocabulary:
        return AppRoute::vocabulary(VocabularyRoute::home());
    case videos:
        return AppRoute::videos();
    case games:
        return AppRoute::games();
    case tutorial:
    case introduction:
    case ready:
    case practice:
    case result:
        return typingLesson();
    default:
        return AppRoute::page(page);
    }
}

bool AppRoute::isTransient() const
{
    // For reading and vocabulary the nested route decides: a run or a session is transient, while
    // the catalog or the shelf is not.
    switch (m_case) {
    case Case::typingLesson:
        return true;
    case Case::reading:
        return std::get<ReadingRoute>(m_payload).value() == ReadingRoute::Case::run;
    case Case::vocabulary:
        return std::get<VocabularyRoute>(m_payload).value() == VocabularyRoute::Case::session;
    default:
        return false;
    }
}

QString AppRoute::historyTitle() const
{
    switch (m_case) {
    case Case::page:
        return pageTitle(std::get<Trainer::Page>(m_payload));
    case Case::typingLesson:
        return QStringLiteral("指法练习");
    case Case::reading:
        return readingTitle(std::get<ReadingRoute>(m_payload));
    case Case::vocabulary:
        return vocabularyTitle(std::get<VocabularyRoute>(m_payload));
    case Case::games:
        if (const auto kind = gameKind())
            return kind->title();
        return QStringLiteral("小游戏");
    case Case::videos:
        return videoSelection() ? QStringLiteral("视频") : QStringLiteral("视频库");
    }
    // Reached only if m_case holds none of the listed values. The switch has no default, so
    // compilers can warn about a case added later.
    return QString();
}

QString AppRoute::kindName() const
{
    // The text is the enumerator's own name, so renaming one changes what callers receive. An
    // unknown value gives an empty string.
    return QString::fromLatin1(QMetaEnum::fromType<Case>().valueToKey(int(m_case)));
}

QString AppRoute::pageTitle(Trainer::Page page)
{
    using enum Trainer::Page;
    switch (page) {
    case assistant:
        return QStringLiteral("AI 对话");
    case today:
        return QStringLiteral("学习大厅");
    case connectFamily:
        return QStringLiteral("连接家人");
    case messages:
        return QStringLiteral("家人消息");
    case typing:
        return QStringLiteral("键盘指法");
    case reading:
        return QStringLiteral("打字练习");
    case vocabulary:
        return QStringLiteral("背单词");
    case dictionary:
        return QStringLiteral("字典");
    case rewards:
        return QStringLiteral("我的奖励");
    case videos:
        return QStringLiteral("视频库");
    case games:
        return QStringLiteral("小游戏");
    case map:
        return QStringLiteral("地图");
    case files:
        return QStringLiteral("文件库");
    // The same five pages that forPage turns into a typing lesson, under the title historyTitle
    // gives that route.
    case tutorial:
    case introduction:
    case ready:
    case practice:
    case result:
        return QStringLiteral("指法练习");
    }
    return QString();
}

QString AppRoute::readingTitle(const ReadingRoute &route)
{
    switch (route.value()) {
    case ReadingRoute::Case::catalog:
        return QStringLiteral("打字练习");
    case ReadingRoute::Case::run:
        return QStringLiteral("跟打");
    case ReadingRoute::Case::work:
        // Looked up on each call, so the title follows the current source while the route holds
        // only the id.
        return lookUp(titleSources().readingWorkTitle, route.workID(), unknownWorkTitle);
    }
    return QString();
}

QString AppRoute::vocabularyTitle(const VocabularyRoute &route)
{
    switch (route.value()) {
    case VocabularyRoute::Case::home:
        return QStringLiteral("背单词");
    case VocabularyRoute::Case::shelf:
        return QStringLiteral("我的单词");
    case VocabularyRoute::Case::session:
        return vocabularySessionTitle;
    case VocabularyRoute::Case::word:
        return lookUp(titleSources().wordSpelling, route.wordKey(), QStringLiteral("单词"));
    }
    return QString();
}

size_t qHash(const AppRoute &route, size_t seed) noexcept
{
    const size_t payloadHash = std::visit(
        [](const auto &payload) -> size_t {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<T, Trainer::Page>)
                return ::qHash(int(payload));
            else
                return qHash(payload);
        },
        route.m_payload);
    // The case is mixed in because different cases can carry equal payloads: games and videos
    // without a choice both hold std::monostate, which hashes to 0.
    return qHashMulti(seed, int(route.m_case), payloadHash);
}

} // namespace kivora
