/*
 * Builds routes for QML from plain strings and reads vocabulary details back out of them. Names
 * and ids are checked here for pages, games and videos, and a bad one goes through `fail`, which
 * raises a script error. Word keys and reading work ids are passed on unchecked.
 */
#include "Kivora/Navigation/AppRoutes.h"

#include <QJSEngine>
#include <QMetaEnum>
#include <QUuid>

namespace kivora {

AppRoute AppRoutes::page(const QString &pageName) const
{
    return routeForPageNamed(pageName, &AppRoute::page);
}

AppRoute AppRoutes::forPage(const QString &pageName) const
{
    return routeForPageNamed(pageName, &AppRoute::forPage);
}

AppRoute AppRoutes::readingWork(const QString &workID) const
{
    return AppRoute::reading(ReadingRoute::work(workID));
}

int AppRoutes::vocabularyCase(const AppRoute &route) const
{
    const std::optional<VocabularyRoute> vocabulary = route.vocabularyRoute();
    // -1 keeps other pages apart from the first vocabulary case, which is 0.
    return vocabulary ? int(vocabulary->value()) : -1;
}

QString AppRoutes::vocabularyWordOf(const AppRoute &route) const
{
    const std::optional<VocabularyRoute> vocabulary = route.vocabularyRoute();
    return vocabulary ? vocabulary->wordKey() : QString();
}

AppRoute AppRoutes::vocabularyWord(const QString &wordKey) const
{
    return AppRoute::vocabulary(VocabularyRoute::word(wordKey));
}

AppRoute AppRoutes::game(const QString &gameID) const
{
    for (const MiniGameKind &kind : MiniGameKind::allCases()) {
        // The id must match exactly, including case.
        if (kind.id() == gameID)
            return AppRoute::games(kind);
    }
    return fail(QStringLiteral("No mini-game with the id \"%1\"").arg(gameID));
}

AppRoute AppRoutes::websiteVideo(const QString &uuid) const
{
    return video(RewardPlayerSelectionID::Case::website, uuid);
}

AppRoute AppRoutes::libraryVideo(const QString &uuid) const
{
    return video(RewardPlayerSelectionID::Case::library, uuid);
}

// `page` and `forPage` differ only in the function passed as `route`, so the name lookup and its
// error are shared.
AppRoute AppRoutes::routeForPageNamed(const QString &pageName, AppRoute (*route)(Trainer::Page)) const
{
    bool found = false;
    // `found` decides, not the number, as a returned value alone could not tell a missing name
    // from a real page.
    const int value = QMetaEnum::fromType<Trainer::Page>().keyToValue(pageName.toLatin1().constData(), &found);
    return found ? route(Trainer::Page(value))
                 : fail(QStringLiteral("No learning-window page called \"%1\"").arg(pageName));
}

AppRoute AppRoutes::fail(const QString &message) const
{
    // `throwError` only marks the error for the engine and C++ carries on, so a route must still
    // be returned. Without an engine the default route comes back silently.
    if (QJSEngine *engine = qjsEngine(this))
        engine->throwError(QJSValue::TypeError, message);
    return AppRoute();
}

AppRoute AppRoutes::video(RewardPlayerSelectionID::Case kind, const QString &uuid) const
{
    const QUuid id = QUuid::fromString(uuid);
    // Text that does not parse as a UUID gives a null id.
    if (id.isNull())
        return fail(QStringLiteral("\"%1\" is not a video id").arg(uuid));
    return AppRoute::videos(kind == RewardPlayerSelectionID::Case::website ? RewardPlayerSelectionID::website(id)
                                                                           : RewardPlayerSelectionID::library(id));
}

} // namespace kivora
