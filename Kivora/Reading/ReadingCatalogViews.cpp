// The catalogue page of the reading page, its Chinese practice-mode card and quick start,
// and the preview of the locked page: what they show, read from the reading model.
#include "Kivora/Reading/ReadingPageModel.h"

#include "KivoraCore/Foundation/EnumKeyName.h"

#include <algorithm>

namespace kivora {

namespace {

// Keeps the order of ReadingKinds::all, which is thereby the order of the filter options, the kind
// shelf and the preview.
QList<ReadingKind> kindsOfLanguage(bool chinese)
{
    QList<ReadingKind> kinds;
    for (const ReadingKind kind : ReadingKinds::all) {
        if (ReadingKinds::isChinese(kind) == chinese)
            kinds.append(kind);
    }
    return kinds;
}

// The works keep their order, so the preview's titles are the first ones of the incoming list.
QList<ReadingWork> worksOfKind(const QList<ReadingWork> &works, ReadingKind kind)
{
    QList<ReadingWork> ofKind;
    for (const ReadingWork &work : works) {
        if (work.kind == kind)
            ofKind.append(work);
    }
    return ofKind;
}

} // namespace

// Gives an empty list without a library, so previewKinds() needs no check of its own.
QList<ReadingWork> ReadingPageModel::languageWorks() const
{
    return m_library ? m_library->languageWorks() : QList<ReadingWork>();
}

QVariantMap ReadingPageModel::workCard(const ReadingWork &work, bool finished) const
{
    return {{QStringLiteral("id"), work.id},
            {QStringLiteral("title"), work.title},
            {QStringLiteral("kindTitle"), ReadingKinds::title(work.kind)},
            {QStringLiteral("finished"), finished},
            {QStringLiteral("curriculumLine"),
             work.curriculum ? work.curriculum->label() + QStringLiteral(" · ") + work.curriculum->topic : QString()}};
}

// The cards of the grid, in one of two modes. It stays empty while a practice section or a work
// page is showing.
QVariantList ReadingPageModel::gridWorks() const
{
    if (!m_library || contentShown() != Content::Catalog)
        return {};
    const QSet<QString> finished = m_library->finishedWorkIDs();
    QVariantList cards;
    // The shelf ignores the grade, term and category filters: it takes the finished works straight
    // from languageWorks().
    if (m_shelfOnly) {
        for (const ReadingWork &work : languageWorks()) {
            if (finished.contains(work.id))
                cards.append(workCard(work, true));
        }
        return cards;
    }
    const std::optional<ReadingKind> kind = m_library->category();
    // Only the category is applied here; no category lets through each work that browseWorks()
    // returns.
    for (const ReadingWork &work : m_library->browseWorks()) {
        if (!kind || work.kind == *kind)
            cards.append(workCard(work, finished.contains(work.id)));
    }
    return cards;
}

// Gathers the catalogue page into one map, so the page reads a consistent set of values. The
// library check here also covers kindShelf() and quickStart(), which use m_library without testing
// it.
QVariantMap ReadingPageModel::catalog() const
{
    if (!m_library)
        return {};
    const QList<ReadingWork> works = languageWorks();
    const QSet<QString> finishedIDs = m_library->finishedWorkIDs();
    const qsizetype finished = std::count_if(works.cbegin(), works.cend(),
                                             [&](const ReadingWork &work) { return finishedIDs.contains(work.id); });
    const bool isChinese = chinese();
    const auto [segmentTickets, quizTickets] = ticketValues(m_library->store().get());
    // The value -1 stands for no category. ReadingPageModel::category() reports the same value
    // when none is set, and setCategory() turns it back into an empty filter.
    QVariantList kinds{QVariantMap{{QStringLiteral("value"), -1}, {QStringLiteral("title"), QStringLiteral("全部类别")}}};
    for (const ReadingKind kind : kindsOfLanguage(isChinese))
        kinds.append(QVariantMap{{QStringLiteral("value"), int(kind)}, {QStringLiteral("title"), ReadingKinds::title(kind)}});
    // Zero means no grade or term filter, matching what resetFilters() sets, so the reset control
    // goes away after a reset.
    const bool filtered = m_library->grade() != 0 || m_library->term() != 0 || m_library->category();
    const bool empty = gridWorks().isEmpty();
    // The total is at least 1, so a progress share computed from it never divides by zero; with no
    // works the progress line still says 0 / 0. The empty line has text only when the grid has no
    // cards, and its wording depends on whether the shelf or the filtered catalogue is showing.
    return {
        {QStringLiteral("progressLine"), QStringLiteral("已完成 %1 / %2 篇").arg(finished).arg(works.size())},
        {QStringLiteral("finishedCount"), qint64(finished)},
        {QStringLiteral("total"), qint64(std::max<qsizetype>(works.size(), 1))},
        {QStringLiteral("starsLine"), QStringLiteral("打字累计 %1 张心愿券").arg(m_library->awardedStars())},
        {QStringLiteral("rulesLine"),
         (isChinese ? QStringLiteral("先读再按拼音或中文输入法跟打短文并完成理解题")
                    : QStringLiteral("先读再跟打英文短文并完成理解题"))
             + QStringLiteral("。每段准确率 ≥ 90% 得 %1 张心愿券，每答对一题再得 %2 张。").arg(segmentTickets).arg(quizTickets)},
        {QStringLiteral("libraryTitle"), isChinese ? QStringLiteral("中文作品库") : QStringLiteral("英文作品库")},
        {QStringLiteral("shelfTitle"),
         (isChinese ? QStringLiteral("中文书架 · %1 篇") : QStringLiteral("英文书架 · %1 篇")).arg(finished)},
        {QStringLiteral("kindOptions"), kinds},
        {QStringLiteral("showReset"), filtered},
        {QStringLiteral("kindShelf"), kindShelf()},
        {QStringLiteral("emptyLine"), !empty ? QString()
                                      : m_shelfOnly ? QStringLiteral("完成整篇练习后，作品会出现在这里。")
                                                    : QStringLiteral("当前筛选下没有作品，可以换个年级、学期或类别。")},
        {QStringLiteral("modeCard"), chineseModeCard()},
        {QStringLiteral("quickStart"), quickStart()},
    };
}

// One progress card for each kind of the shown language, counted over all of languageWorks() and
// not over the filtered grid. It needs a library, which catalog() has checked.
QVariantList ReadingPageModel::kindShelf() const
{
    const QList<ReadingWork> works = languageWorks();
    const QSet<QString> finishedIDs = m_library->finishedWorkIDs();
    QVariantList cards;
    for (const ReadingKind kind : kindsOfLanguage(chinese())) {
        const QList<ReadingWork> ofKind = worksOfKind(works, kind);
        // A kind without works gets no card, so a card's total is never zero.
        if (ofKind.isEmpty())
            continue;
        const qsizetype finished = std::count_if(ofKind.cbegin(), ofKind.cend(),
                                                 [&](const ReadingWork &work) { return finishedIDs.contains(work.id); });
        cards.append(QVariantMap{{QStringLiteral("title"), ReadingKinds::title(kind)},
                                 {QStringLiteral("line"), QStringLiteral("已完成 %1/%2").arg(finished).arg(ofKind.size())},
                                 {QStringLiteral("finished"), qint64(finished)},
                                 {QStringLiteral("total"), qint64(ofKind.size())}});
    }
    return cards;
}

QVariantList ReadingPageModel::previewKinds() const
{
    const QList<ReadingWork> works = languageWorks();
    QVariantList cards;
    for (const ReadingKind kind : kindsOfLanguage(chinese())) {
        const QList<ReadingWork> ofKind = worksOfKind(works, kind);
        if (ofKind.isEmpty())
            continue;
        QVariantList titles;
        // At most three titles go on a card, while its count line gives the full number: a kind
        // with 8 works shows 3 titles and a count of 8.
        for (const ReadingWork &work : ofKind.first(std::min<qsizetype>(ofKind.size(), 3)))
            titles.append(QVariantMap{{QStringLiteral("id"), work.id}, {QStringLiteral("title"), work.title}});
        cards.append(QVariantMap{{QStringLiteral("title"), ReadingKinds::title(kind)},
                                 {QStringLiteral("countLine"), QStringLiteral("共 %1 篇").arg(ofKind.size())},
                                 {QStringLiteral("titles"), titles}});
    }
    return cards;
}

// Chooses between three offers. Without permission for the input method it is pinyin only,
// whatever the pinyin lock says; with permission it is a picker once pinyin is unlocked, and the
// input method alone before that. The map is empty when the page is not in Chinese.
QVariantMap ReadingPageModel::chineseModeCard() const
{
    if (!chinese())
        return {};
    if (!inputMethodAllowed()) {
        return {{QStringLiteral("state"), enumKeyName(PinyinOnly)},
                {QStringLiteral("stateValue"), int(PinyinOnly)},
                {QStringLiteral("text"), QStringLiteral("当前方式：拼音字母跟打（无需切换系统输入法）· "
                                                        "系统中文输入法跟打默认三年级开启，家长也可在「家长管理」中提前开启。")}};
    }
    // The instruction names this computer's own input method switcher.
    const bool inputMethodLine = !m_pinyinUnlocked || m_library->useChineseInputMethod();
    // While pinyin is locked the instruction above is the input method's, whatever the stored
    // setting says, because no other way is open.
    const ChineseModeOffer offer = m_pinyinUnlocked ? Picker : InputMethodOnly;
    return {{QStringLiteral("state"), enumKeyName(offer)},
            {QStringLiteral("stateValue"), int(offer)},
            {QStringLiteral("text"), m_pinyinUnlocked
                                         ? QString()
                                         : QStringLiteral("当前仅开放系统中文输入法跟打；拼音字母跟打将在通过指法 L4 后解锁。")},
            {QStringLiteral("instruction"), inputMethodLine
                                                ? QStringLiteral("请切到这台电脑的中文输入法，直接打出汉字并提交上屏文字")
                                                : QStringLiteral("按键盘字母逐一拼出汉字拼音，无需切换系统输入法")}};
}

// Picks the work for the quick start: the library's recommendation if it fits the shown language,
// else the first unfinished work of the learner's grade, else the first unfinished work. With
// unfinished works of grades 2, 3 and 3, a grade setting of 3 gives the second and a setting of 5
// the first. It is empty when all are finished.
std::optional<ReadingWork> ReadingPageModel::quickStartWork() const
{
    if (!m_library)
        return std::nullopt;
    const std::optional<ReadingWork> &recommended = m_library->recommended();
    if (recommended && recommended->isChinese() == chinese())
        return recommended;
    const QSet<QString> finished = m_library->finishedWorkIDs();
    std::optional<ReadingWork> first;
    for (const ReadingWork &work : languageWorks()) {
        if (finished.contains(work.id))
            continue;
        if (work.curriculum && work.curriculum->grade == m_library->settings().grade)
            return work;
        // Remembered only as a fallback; the search goes on, since a later work may still match
        // the grade.
        if (!first)
            first = work;
    }
    return first;
}

// A key is left out when there is nothing to offer, so the page can test for its presence. The
// lookups are those of continueSession() and startRecommended(), so a card names the work its
// action opens.
QVariantMap ReadingPageModel::quickStart() const
{
    QVariantMap cards;
    const std::optional<ReadingSession> resumable = m_library->resumableSession(m_pinyinUnlocked);
    // A resumable session whose work cannot be found offers no card.
    if (const std::optional<ReadingWork> work = resumable ? m_library->work(*resumable) : std::nullopt) {
        QString title = QStringLiteral("继续上次");
        if (chinese())
            title += resumable->usesInputMethod() ? QStringLiteral(" · 输入法") : QStringLiteral(" · 拼音");
        cards.insert(QStringLiteral("continueTitle"), title);
        cards.insert(QStringLiteral("continueWork"), work->title);
    }
    if (const std::optional<ReadingWork> work = quickStartWork())
        cards.insert(QStringLiteral("recommendedWork"), work->title);
    return cards;
}

} // namespace kivora
