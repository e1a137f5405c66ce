#pragma once

#include "KivoraCore/Navigation/AppRoute.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>


namespace kivora {

/// Makes learning-window routes in QML: `AppRoutes.page("today")`,
/// `AppRoutes.forPage("practice")`, `AppRoutes.game("go")`. Pages go by their names in
/// `Trainer.Page`, games by their id words, videos by UUID text; an unknown name throws a
/// QML error.
class AppRoutes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// The page case itself, whatever the page.
    Q_INVOKABLE kivora::AppRoute page(const QString &pageName) const;
    /// The route that shows a page (the lesson pages give the typing lesson, and so on).
    Q_INVOKABLE kivora::AppRoute forPage(const QString &pageName) const;
    Q_INVOKABLE kivora::AppRoute typingLesson() const { return AppRoute::typingLesson(); }
    Q_INVOKABLE kivora::AppRoute readingCatalog() const { return AppRoute::reading(ReadingRoute::catalog()); }
    Q_INVOKABLE kivora::AppRoute readingWork(const QString &workID) const;
    Q_INVOKABLE kivora::AppRoute readingRun() const { return AppRoute::reading(ReadingRoute::run()); }
    Q_INVOKABLE kivora::AppRoute vocabularyHome() const { return AppRoute::vocabulary(VocabularyRoute::home()); }
    Q_INVOKABLE kivora::AppRoute vocabularyShelf() const { return AppRoute::vocabulary(VocabularyRoute::shelf()); }
    Q_INVOKABLE kivora::AppRoute vocabularyWord(const QString &wordKey) const;
    Q_INVOKABLE kivora::AppRoute vocabularySession() const
    {
        return AppRoute::vocabulary(VocabularyRoute::session());
    }
    /// The vocabulary route's case as a number in `VocabularyRoute::Case` order (home,
    /// shelf, word, session), or -1 for a route of another page.
    Q_INVOKABLE int vocabularyCase(const kivora::AppRoute &route) const;
    /// The word id of a vocabulary word route; empty for every other route.
    Q_INVOKABLE QString vocabularyWordOf(const kivora::AppRoute &route) const;
    /// The game hub.
    Q_INVOKABLE kivora::AppRoute games() const { return AppRoute::games(); }
    Q_INVOKABLE kivora::AppRoute game(const QString &gameID) const;
    /// The video library.
    Q_INVOKABLE kivora::AppRoute videos() const { return AppRoute::videos(); }
    Q_INVOKABLE kivora::AppRoute websiteVideo(const QString &uuid) const;
    Q_INVOKABLE kivora::AppRoute libraryVideo(const QString &uuid) const;

private:
    /// `route` of the page with this name in `Trainer.Page`.
    AppRoute routeForPageNamed(const QString &pageName, AppRoute (*route)(Trainer::Page)) const;
    /// Raises `message` in the calling QML engine; returns the first route.
    AppRoute fail(const QString &message) const;
    AppRoute video(RewardPlayerSelectionID::Case kind, const QString &uuid) const;
};

} // namespace kivora
