// The practice view and the work page of the reading page: what they show, read from the
// open session, its work and the reading model.
#include "Kivora/Reading/ReadingPageModel.h"
#include "Kivora/Reading/ReadingPassages.h"
#include "KivoraCore/Foundation/ChineseDateFormat.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <QTimeZone>

#include <algorithm>

namespace kivora {

namespace {

// An index outside the choices, such as the -1 callers pass for a missing answer, reads as a dash.
QString choiceText(const ReadingQuestion &question, qint64 index)
{
    return index >= 0 && index < question.choices.size() ? question.choices.at(index) : QStringLiteral("—");
}

/// "第 1 段 · 准确率 95.3% · 每分钟 47 字符 · 答对 1/1".
QString pastSectionLine(qsizetype index, const ReadingScore &score)
{
    // Each chained `arg` fills the lowest-numbered marker left, so the calls must stay in the
    // order of the markers. `index` counts from zero and the line from one.
    return QStringLiteral("第 %1 段 · 准确率 %2 · 每分钟 %3 字符 · 答对 %4/%5")
        .arg(index + 1)
        .arg(ReadingPageModel::accuracyText(score.accuracy()))
        .arg(ReadingPageModel::speedValue(score.speed()))
        .arg(score.rightAnswers)
        .arg(score.answers.size());
}

} // namespace

int ReadingPageModel::phase() const
{
    // -1 stands for no open session and matches the initial `phase` in `Shown`, so a page without
    // a session announces no phase change at first.
    return session() ? int(session()->phase) : -1;
}

QVariantMap ReadingPageModel::practice() const
{
    // The shown section is the gate for the whole map: the session and the work are dereferenced
    // below without a further check, so a section must come only with both of them.
    const std::optional<ReadingSegment> section = shownSection();
    if (!section)
        return {};
    const ReadingSession &open = *session();
    const ReadingWork work = *currentWork();
    const auto [segmentTickets, quizTickets] = ticketValues(m_library->store().get());
    // None of these values may depend on the typing position, because keys do not announce this
    // map again. The section's meaning is left empty when it equals the guide, which would
    // otherwise appear twice. The mode picker needs a Chinese work, an allowed input method and
    // unlocked pinyin all at once.
    QVariantMap values{
        {QStringLiteral("workID"), work.id},
        {QStringLiteral("title"), work.title},
        {QStringLiteral("subtitle"), QStringLiteral("%1 · 第 %2 / %3 段")
                                         .arg(ReadingKinds::title(work.kind))
                                         .arg(open.segmentIndex + 1)
                                         .arg(work.segments.size())},
        {QStringLiteral("ticketLine"), QStringLiteral("本段准确率达到 90% 可得 %1 张心愿券，每答对一题再得 %2 张。")
                                           .arg(segmentTickets)
                                           .arg(quizTickets)},
        {QStringLiteral("guide"), work.guide},
        {QStringLiteral("meaning"), section->meaning != work.guide ? section->meaning : QString()},
        {QStringLiteral("text"), section->text},
        {QStringLiteral("source"), work.source},
        {QStringLiteral("speechLanguage"), work.isChinese() ? QStringLiteral("zh-CN") : QStringLiteral("en-US")},
        {QStringLiteral("showInputModePicker"), work.isChinese() && inputMethodAllowed() && m_pinyinUnlocked},
        {QStringLiteral("inputMethod"), open.usesInputMethod()},
        {QStringLiteral("groupLine"), m_library->upcoming().isEmpty()
                                          ? QString()
                                          : QStringLiteral("按最近速度组合 · 本组还有 %1 篇短文").arg(m_library->upcoming().size())},
    };
    // Works without a curriculum entry leave both keys out of the map, so QML reads them as
    // undefined and not as empty strings.
    if (work.curriculum) {
        values.insert(QStringLiteral("curriculumLine"), work.curriculum->label() + QStringLiteral(" · ") + work.curriculum->topic);
        values.insert(QStringLiteral("curriculumReference"), work.curriculum->reference);
    }
    return values;
}

QList<PassageWindow> ReadingPageModel::windows() const
{
    const std::optional<ReadingSegment> section = shownSection();
    if (!section)
        return {};
    const qint64 size = session()->windowSize();
    const bool inputMethod = session()->usesInputMethod();
    // The split is kept between calls and made again only when the section, the window size or the
    // input mode differs. Anything else that comes to influence `PassageWindow::split` must join
    // this comparison, or old windows would stay on show.
    if (!m_split || m_split->windowSize != size || m_split->inputMethod != inputMethod || m_split->section != *section)
        m_split = SplitSection{*section, size, inputMethod, PassageWindow::split(*section, size, inputMethod)};
    return m_split->windows;
}

std::optional<PassageWindow> ReadingPageModel::shownWindow() const
{
    // `open` may be null here, but `windows()` is then empty and the loop body never reads it.
    const ReadingSession *open = session();
    for (const PassageWindow &window : windows()) {
        // The end is exclusive: with windows 0–20 and 20–40, position 20 belongs to the second. At
        // 40 no window matches and the result is empty.
        if (window.start <= open->position && window.end > open->position)
            return window;
    }
    return std::nullopt;
}

QVariantMap ReadingPageModel::typing() const
{
    // Outside the typing phase the map is empty, so the page finds no typing keys at all, not even
    // `hasWindow`.
    const std::optional<ReadingSegment> section = shownSection();
    if (!section || session()->phase != ReadingPhase::typing)
        return {};
    const ReadingSession &open = *session();
    const QList<PassageWindow> all = windows();
    // `hasWindow` starts false and is overwritten once a window holds the position. When none
    // does, as at the end of the last window, the window keys stay absent.
    QVariantMap values{
        {QStringLiteral("inputMethod"), open.usesInputMethod()},
        {QStringLiteral("paused"), open.isPaused()},
        {QStringLiteral("feedback"), m_library->feedback()},
        {QStringLiteral("meaning"), section->meaning},
        {QStringLiteral("hasWindow"), false},
    };
    // The number is raised before windows are skipped, so it counts from one. With windows 0–40
    // and 40–75 and position 45, the first is skipped, the label says 2 of 2 and `inWindow` is 5.
    qsizetype number = 0;
    for (const PassageWindow &window : all) {
        ++number;
        if (window.start > open.position || window.end <= open.position)
            continue;
        const qint64 inWindow = open.position - window.start;
        values.insert(QStringLiteral("hasWindow"), true);
        values.insert(QStringLiteral("windowLabel"),
                      all.size() >= 2 ? QStringLiteral("本段练习 · 第 %1 / %2 小节").arg(number).arg(all.size()) : QString());
        values.insert(QStringLiteral("windowText"), window.text);
        values.insert(QStringLiteral("windowStart"), qint64(window.start));
        // The editor gets room for twice the window's text plus 32, counted in UTF-16 units: a
        // window of 20 units allows 72.
        values.insert(QStringLiteral("editorLimit"), qint64(window.text.size() * 2 + 32));
        values.insert(QStringLiteral("hasPinyin"), window.pinyin.has_value());
        // Tiles are built only when letters are typed, since `PinyinPassage` reads `inWindow` as a
        // count of keyboard letters.
        if (window.pinyin && !open.usesInputMethod()) {
            const PinyinPassage passage = PinyinPassage::make(window.text, *window.pinyin, inWindow);
            values.insert(QStringLiteral("tiles"), passage.tileValues());
            // The hint keys are missing when no tile is current, for instance when the window has
            // no syllables.
            if (const std::optional<PinyinPassage::Hint> hint = passage.hint()) {
                values.insert(QStringLiteral("hintTyped"), hint->typed);
                values.insert(QStringLiteral("hintNextKey"), hint->nextKey);
                values.insert(QStringLiteral("hintUsesV"), hint->usesV);
            }
        }
        break;
    }
    return values;
}

QString ReadingPageModel::englishPassageText(const QColor &markInk) const
{
    const std::optional<ReadingSegment> section = shownSection();
    // The position only selects the window and never enters the text, which is why keys within one
    // window give the same string.
    const std::optional<PassageWindow> window = section ? shownWindow() : std::nullopt;
    if (!window)
        return QString();
    // The highlight belongs to the section, so a window without that word shows no mark. `name()`
    // gives the colour as #rrggbb and drops its alpha.
    return ReadingPassageText::englishPassage(window->text, section->highlight, markInk.name());
}

QString ReadingPageModel::comparisonText(const QColor &red) const
{
    const std::optional<ReadingSegment> section = shownSection();
    if (!section)
        return QString();
    // Without recorded differences the section appears with no marks. The phase is not checked
    // here, so the caller decides when the comparison is shown.
    return ReadingPassageText::comparison(section->text, session()->differences.value_or(QList<qint64>()), red.name());
}

qint64 ReadingPageModel::position() const
{
    return session() ? session()->position : 0;
}

QVariantMap ReadingPageModel::quiz() const
{
    const std::optional<ReadingSegment> section = shownSection();
    if (!section || session()->phase != ReadingPhase::quiz)
        return {};
    const ReadingSession &open = *session();
    QVariantList questions;
    QStringList speech;
    for (qsizetype q = 0; q < section->quiz.size(); ++q) {
        const ReadingQuestion &question = section->quiz.at(q);
        // -1 means not chosen yet, whether the answer slot is empty or the answer list is shorter
        // than the quiz.
        const qint64 selected = q < open.answers.size() ? open.answers.at(q).value_or(-1) : -1;
        questions.append(QVariantMap{{QStringLiteral("prompt"), question.prompt},
                                     {QStringLiteral("choices"), question.choices},
                                     {QStringLiteral("selected"), selected}});
        // Prompt and choices become one text to read aloud; two questions with two choices each
        // come out as "Q1。A，B。Q2。A，B".
        speech.append(question.prompt + QStringLiteral("。") + question.choices.join(QStringLiteral("，")));
    }
    // Completeness looks at the session's answer slots and not at the questions, so the list must
    // hold one slot per question. An empty list counts as complete.
    const bool complete = std::all_of(open.answers.cbegin(), open.answers.cend(),
                                      [](const std::optional<qint64> &answer) { return answer.has_value(); });
    return {{QStringLiteral("inputMethod"), open.usesInputMethod()},
            {QStringLiteral("extrasLine"), QStringLiteral("红色标出差异位置 · 多输入 %1 字").arg(open.extras.value_or(0))},
            {QStringLiteral("sectionText"), section->text},
            {QStringLiteral("speech"), speech.join(QStringLiteral("。"))},
            {QStringLiteral("questions"), questions},
            {QStringLiteral("canSubmit"), complete}};
}

QVariantMap ReadingPageModel::result() const
{
    const std::optional<ReadingSegment> section = shownSection();
    // The check for scores must come before `last()`, which needs a non-empty list.
    if (!section || session()->phase != ReadingPhase::result || session()->scores.isEmpty())
        return {};
    const ReadingSession &open = *session();
    const ReadingWork work = *currentWork();
    // The last score is taken as that of the shown section, so the section must not move on while
    // its result is on show.
    const ReadingScore &score = open.scores.last();
    QVariantList reviews;
    for (qsizetype q = 0; q < section->quiz.size(); ++q) {
        const ReadingQuestion &question = section->quiz.at(q);
        // Scores keep plain choice indexes where the open session keeps optional ones, so only a
        // missing entry needs the -1 here.
        const qint64 chosen = q < score.answers.size() ? score.answers.at(q) : -1;
        // Choice indexes count from zero: with no answer given and `answer` 1, the line shows a
        // dash and then the second choice.
        reviews.append(QVariantMap{
            {QStringLiteral("prompt"), question.prompt},
            {QStringLiteral("line"), QStringLiteral("你的答案：%1\u3000正确答案：%2")
                                         .arg(choiceText(question, chosen), choiceText(question, question.answer))},
            {QStringLiteral("explanation"), question.explanation}});
    }
    // `finishedAt` tells the end of the whole work from the end of one section, and it decides
    // both the title and the `finished` flag.
    const bool finished = open.finishedAt.has_value();
    return {{QStringLiteral("title"), finished ? QStringLiteral("已收入我的书架") : QStringLiteral("本段完成")},
            {QStringLiteral("accuracyLine"), QStringLiteral("本段准确率 %1 · 每分钟 %2 个正确字符")
                                                 .arg(accuracyText(score.accuracy()))
                                                 .arg(speedValue(score.speed()))},
            {QStringLiteral("answersLine"),
             QStringLiteral("本段答对 %1 / %2 题").arg(score.rightAnswers).arg(score.answers.size())},
            {QStringLiteral("ticketsLine"), QStringLiteral("本篇已获 %1 张心愿券 · 打字累计 %2 张")
                                                .arg(m_library->stars(open.id))
                                                .arg(m_library->awardedStars())},
            {QStringLiteral("reviews"), reviews},
            {QStringLiteral("finished"), finished},
            {QStringLiteral("pointsLine"), QStringLiteral("阅读积分 +%1").arg(open.readingPoints())},
            {QStringLiteral("moral"), work.moral.value_or(QString())},
            {QStringLiteral("hasUpcoming"), !m_library->upcoming().isEmpty()}};
}

QVariantMap ReadingPageModel::workPage() const
{
    // The work is looked up only while its page is the content shown; any other content, or an id
    // without a work, gives an empty map.
    const std::optional<ReadingWork> work = contentShown() == Content::WorkPage ? workByID(m_routeWorkID) : std::nullopt;
    if (!work)
        return {};
    QVariantList sections;
    for (qsizetype i = 0; i < work->segments.size(); ++i) {
        const ReadingSegment &section = work->segments.at(i);
        // A work with a single section gets no heading, and a meaning equal to the guide is
        // dropped because the guide is already on the page.
        sections.append(QVariantMap{
            {QStringLiteral("heading"), work->segments.size() >= 2 ? QStringLiteral("第 %1 段").arg(i + 1) : QString()},
            {QStringLiteral("text"), section.text},
            {QStringLiteral("meaning"), section.meaning != work->guide ? section.meaning : QString()}});
    }
    return {{QStringLiteral("title"), work->title},
            {QStringLiteral("guide"), work->guide},
            {QStringLiteral("sections"), sections},
            {QStringLiteral("moral"), work->moral.value_or(QString())},
            {QStringLiteral("source"), work->source},
            {QStringLiteral("results"), pastResults(*work)}};
}

QVariantList ReadingPageModel::pastResults(const ReadingWork &work) const
{
    QVariantList rows;
    for (const ReadingSession &past : m_library->sessions()) {
        // Sessions of other works and unfinished ones are left out. The date below is dereferenced
        // on the strength of this check.
        if (past.workID != work.id || !past.finishedAt)
            continue;
        QStringList lines;
        // A score's place in the list gives its section number, so scores must be stored in
        // section order.
        for (qsizetype i = 0; i < past.scores.size(); ++i)
            lines.append(pastSectionLine(i, past.scores.at(i)));
        // The time zone is read at each call, so the same session can show another local time
        // after the system's zone changes.
        const QString when = chineseFormatted(*past.finishedAt, DateStyle::Abbreviated, TimeStyle::Shortened,
                                              QTimeZone::systemTimeZone());
        // Rows keep the order in which the library lists its sessions; nothing is sorted here.
        rows.append(QVariantMap{{QStringLiteral("id"), past.id.toString(QUuid::WithoutBraces)},
                                {QStringLiteral("line"), QStringLiteral("%1 · +%2 张心愿券").arg(when).arg(m_library->stars(past.id))},
                                {QStringLiteral("sections"), lines}});
    }
    return rows;
}

} // namespace kivora
