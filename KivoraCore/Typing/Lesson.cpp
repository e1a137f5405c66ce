/*
 * Supplies the fixed course table and fits its graded lesson to a child's grade. The table is
 * shared by reference, and adapting works on a copy, so the shared entries stay as built. Words
 * come from the catalogue when it answers for the grade, otherwise from the built-in lists.
 */
#include "KivoraCore/Typing/Lesson.h"

#include <algorithm>
#include <array>

namespace kivora {

namespace {

QStringList list(std::initializer_list<const char *> items)
{
    QStringList strings;
    for (const char *item : items)
        strings.append(QString::fromUtf8(item));
    return strings;
}

QList<Lesson> makeLessons()
{
    return {
        {1, QStringLiteral("基准键"), 20, QStringLiteral("fjdksla;"),
         list({"fjdk", "sl;a", "asdf", "jkl;", "fjsk", "d;al"})},
        {2, QStringLiteral("上排字母"), 25, QStringLiteral("rueiwotyqp"),
         list({"frju", "deki", "swlo", "aq;p", "ftjy", "were", "quit"})},
        {3, QStringLiteral("下排字母"), 30, QStringLiteral("vmcxbnz"),
         list({"fvjm", "dcks", "sxaz", "fbjn", "mix", "box", "van", "zinc"})},
        {4, QStringLiteral("全键盘字母"), 35, QStringLiteral("fjruvm"),
         list({"quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog", "wave"})},
        {5, QStringLiteral("常用英文单词"), 40, QStringLiteral("cat dog"),
         list({"cat", "book", "sun", "fish", "milk", "tree", "bird", "hand", "jump", "blue", "moon", "star"})},
    };
}

// Twelve words per school grade, 1 to 6.
constexpr std::array<const char *, 6> builtInGradeWords{
    "cat dog book pen bag red sun milk fish tree hand blue",
    "apple desk chair yellow rabbit ruler green school tiger bird happy bread",
    "family mother father sister friend pencil morning orange seven water small today",
    "weather cloudy kitchen garden music dinner animal farmer library doctor winter sunny",
    "holiday village bridge forest mountain river season autumn exercise weekend clever polite",
    "science museum hospital cinema traffic subway journey bicycle dictionary festival tomorrow country",
};

QStringList builtInWords(int grade)
{
    // Grade 0 uses the first list, and grade 9 without catalogue words uses the sixth. Subtracting
    // one then turns the clamped grade into an index from 0 to 5.
    const int clamped = std::clamp(grade, 1, int(builtInGradeWords.size()));
    return QString::fromLatin1(builtInGradeWords[std::size_t(clamped - 1)]).split(u' ', Qt::SkipEmptyParts);
}

std::optional<QStringList> catalogueWords(int grade, const Lesson::CatalogueSpellings &catalogue)
{
    // Calling an empty std::function throws, so its presence is tested before the call.
    if (grade < Lesson::firstCatalogueGrade || !catalogue)
        return std::nullopt;
    const std::optional<QStringList> spellings = catalogue(grade);
    if (!spellings)
        return std::nullopt;
    QStringList words;
    // first() needs a length within the list, hence the minimum: 8 spellings give 8 words, 20 give
    // 12. A list that is present but empty still counts as an answer, so the built-in words do not
    // replace it.
    for (const QString &spelling : spellings->first(std::min(spellings->size(), qsizetype(Lesson::gradedWordCount))))
        words.append(spelling.toLower());
    return words;
}

} // namespace

const QList<Lesson> &Lesson::all()
{
    static const QList<Lesson> lessons = makeLessons();
    return lessons;
}

Lesson Lesson::adapted(int grade, const CatalogueSpellings &catalogue) const
{
    if (id != gradedLessonID)
        return *this;
    Lesson lesson = *this;
    lesson.patterns = catalogueWords(grade, catalogue).value_or(builtInWords(grade));
    // mid() stops at the end of the list, so fewer than two patterns are allowed. Grade 1 gives
    // "cat dog".
    lesson.introduction = lesson.patterns.mid(0, 2).join(u' ');
    return lesson;
}

} // namespace kivora
