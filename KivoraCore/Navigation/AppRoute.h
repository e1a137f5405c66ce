#pragma once

#include "KivoraCore/Navigation/ReadingRoute.h"
#include "KivoraCore/Navigation/RewardPlayerSelectionID.h"
#include "KivoraCore/Navigation/VocabularyRoute.h"
#include "KivoraCore/Puzzles/MiniGameKind.h"
#include "KivoraCore/Trainer/Trainer.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <variant>

namespace kivora {

/// A destination of the child's learning window: one of its pages, the typing lesson flow,
/// a place in the reading or vocabulary module, the game hub or one game, the video
/// library or one selected video. A plain value, compared by case and payload; never
/// stored.
///
/// The routes of a running activity (the typing lesson, a reading run, a vocabulary
/// round) are transient: the history never records them. QML reads a route's `kind`,
/// `historyTitle` and `transient`.
///
///   AppRoute::forPage(Trainer::Page::practice) == AppRoute::typingLesson();   // true
///   AppRoute::vocabulary(VocabularyRoute::shelf()).historyTitle();             // "我的单词"
class AppRoute {
    Q_GADGET
    Q_PROPERTY(QString kind READ kindName CONSTANT)
    Q_PROPERTY(QString historyTitle READ historyTitle CONSTANT)
    Q_PROPERTY(bool transient READ isTransient CONSTANT)

public:
    /// The cases in declaration order.
    enum class Case { page, typingLesson, reading, vocabulary, games, videos };
    Q_ENUM(Case)

    /// Where the titles of reading works and the spellings of words come from. The owners
    /// of the two catalogues install them once the catalogues are loaded; a lookup never
    /// loads anything. A missing lookup, or one that finds nothing, gives the fallback title.
    struct TitleSources {
        /// The title of the first reviewed reading work with this id, in catalogue order.
        std::function<std::optional<QString>(const QString &workID)> readingWorkTitle;
        /// The spelling of the word stored under this key in the vocabulary catalogue.
        std::function<std::optional<QString>(const QString &wordKey)> wordSpelling;
    };
    /// Main thread only, like every title lookup.
    static void setTitleSources(TitleSources sources);

    /// Title of a reading work the catalogue does not have (or could not load).
    static inline const QString unknownWorkTitle = QStringLiteral("练习文章");
    /// Title of a running vocabulary round.
    static inline const QString vocabularySessionTitle = QStringLiteral("单词练习");

    /// The learning window's first route, page(today).
    AppRoute() : AppRoute(Case::page, Trainer::Page::today) {}

    static AppRoute page(Trainer::Page page) { return AppRoute(Case::page, page); }
    static AppRoute typingLesson() { return AppRoute(Case::typingLesson, std::monostate()); }
    static AppRoute reading(const ReadingRoute &route) { return AppRoute(Case::reading, route); }
    static AppRoute vocabulary(const VocabularyRoute &route) { return AppRoute(Case::vocabulary, route); }
    /// No kind: the game hub.
    static AppRoute games(const std::optional<MiniGameKind> &kind = std::nullopt);
    /// No selection: the video library.
    static AppRoute videos(const std::optional<RewardPlayerSelectionID> &selection = std::nullopt);

    /// The route that shows a learning-window page: reading, vocabulary, games and videos
    /// open their module's start, the five lesson pages the typing lesson, any other page
    /// itself.
    static AppRoute forPage(Trainer::Page page);

    Case value() const { return m_case; }
    std::optional<Trainer::Page> trainerPage() const { return payload<Trainer::Page>(); }
    std::optional<ReadingRoute> readingRoute() const { return payload<ReadingRoute>(); }
    std::optional<VocabularyRoute> vocabularyRoute() const { return payload<VocabularyRoute>(); }
    std::optional<MiniGameKind> gameKind() const { return payload<MiniGameKind>(); }
    std::optional<RewardPlayerSelectionID> videoSelection() const { return payload<RewardPlayerSelectionID>(); }

    /// True for the typing lesson, a reading run and a vocabulary round.
    bool isTransient() const;
    /// The short Chinese title the history buttons show.
    QString historyTitle() const;
    /// The case's name ("page", "typingLesson", ...).
    QString kindName() const;

    bool operator==(const AppRoute &) const = default;

private:
    using Payload = std::variant<std::monostate, Trainer::Page, ReadingRoute, VocabularyRoute, MiniGameKind,
                                 RewardPlayerSelectionID>;

    AppRoute(Case value, Payload payload) : m_case(value), m_payload(std::move(payload)) {}

    template <class T>
    std::optional<T> payload() const
    {
        if (const T *value = std::get_if<T>(&m_payload))
            return *value;
        return std::nullopt;
    }

    static QString pageTitle(Trainer::Page page);
    static QString readingTitle(const ReadingRoute &route);
    static QString vocabularyTitle(const VocabularyRoute &route);

    friend size_t qHash(const AppRoute &route, size_t seed) noexcept;

    Case m_case;
    Payload m_payload;
};

/// Consistent with equality: the case, then the payload.
size_t qHash(const AppRoute &route, size_t seed = 0) noexcept;

} // namespace kivora

Q_DECLARE_METATYPE(kivora::AppRoute)
