/*
 * Builds vocabulary quiz questions and later shows, checks and stores them. `make` settles the
 * kind first, since the kind decides whether a gap, a list of meanings or neither is needed, and
 * draws the random parts once so that they are kept in the question. `prompt` and `answer` draw
 * nothing: they derive their text from the stored kind and gap plus the word passed in, so the
 * caller must pass the word the question was made for. `matches` then compares a response with
 * that answer.
 */
#include "KivoraCore/Vocabulary/VocabularyQuestion.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Puzzles/PuzzleRandom.h"

#include <QSet>

namespace kivora {

namespace {

using Kind = VocabularyQuestion::Kind;

// Related words, searched in this order; the first group holding a word gives its
// distractors first.
const char *const relatedWordText = "mother father sister brother\n"
                                    "cat dog bird rabbit duck\n"
                                    "book pen pencil bag ruler\n"
                                    "red blue green yellow white black\n"
                                    "nose ear face head hand mouth\n"
                                    "one two three\n"
                                    "bread rice cake\n"
                                    "walk swim run jump sit\n"
                                    "frog sheep cow horse\n"
                                    "pear peach egg carrot tomato\n"
                                    "water juice tea\n"
                                    "bed chair desk\n"
                                    "pink purple brown orange\n"
                                    "four five six seven eight nine ten\n"
                                    "grandpa grandma aunt uncle\n"
                                    "who what where how\n"
                                    "crayon eraser pencil\n"
                                    "chicken beef cabbage cucumber potato\n"
                                    "tiger lion elephant panda monkey bear\n"
                                    "hat coat shirt jacket scarf skirt sweater\n"
                                    "monday tuesday wednesday thursday friday saturday sunday\n"
                                    "eleven twelve thirteen fourteen fifteen\n"
                                    "car truck bicycle\n"
                                    "write spell dance listen clap\n"
                                    "sunny cloudy rainy windy snowy\n"
                                    "heavy clean dirty tired hungry\n"
                                    "summer autumn winter spring\n"
                                    "doctor farmer nurse pilot driver cook singer\n"
                                    "station hospital museum cinema market zoo\n"
                                    "football basketball tennis badminton volleyball\n"
                                    "fork spoon chopsticks\n"
                                    "butter salt sugar cheese honey\n"
                                    "grape berry melon pineapple watermelon\n"
                                    "neck back ankle wrist elbow\n"
                                    "forest field village valley\n"
                                    "swan deer goose turtle\n"
                                    "january february march april may june july august september october november "
                                    "december\n"
                                    "sixteen seventeen eighteen nineteen twenty thirty\n"
                                    "gloves trousers boots shorts\n"
                                    "playground theatre stadium gym laboratory\n"
                                    "science history art geography maths\n"
                                    "violin piano guitar drum flute\n"
                                    "pumpkin mushroom pepper onion\n"
                                    "salad steak pancake pizza hamburger dessert\n"
                                    "torch blanket towel tent compass\n"
                                    "mountain island waterfall hill stream bridge\n"
                                    "lizard butterfly beetle spider snake\n"
                                    "wood metal plastic wool cotton bamboo\n"
                                    "drawer tray shelf\n"
                                    "ferry coach flight\n"
                                    "quiet nervous excited thirsty worried\n"
                                    "reporter editor photographer artist writer\n"
                                    "suitcase passport camera backpack\n"
                                    "clinic factory bakery harbour college\n"
                                    "eagle wolf leopard\n"
                                    "temperature sunshine rainfall pressure\n"
                                    "repair remove invite remind choose\n"
                                    "predict record explain discuss\n"
                                    "festival audience concert actor poet\n"
                                    "phrase verb noun sentence\n"
                                    "receipt wallet counter notebook\n"
                                    "welcome partner teenager headmaster classmate\n"
                                    "biology physics chemistry language\n"
                                    "decorate sweep contact arrange\n"
                                    "ginger vinegar oil lettuce seafood\n"
                                    "sour sweet bitter salty spicy\n"
                                    "pan bowl pot jug\n"
                                    "mirror basin tap fridge kettle\n"
                                    "postman policeman firefighter mechanic\n"
                                    "gardener engineer designer carpenter\n"
                                    "north south east west\n"
                                    "heel muscle helmet cap\n"
                                    "honest punctual active proud grateful\n"
                                    "sometimes often never rarely\n"
                                    "microscope cell lung brain nerve\n"
                                    "contrast clue biography\n"
                                    "journalist illustrator printer director conductor\n"
                                    "piano composer band choir\n"
                                    "clay marble wax\n"
                                    "courtyard tower terrace\n"
                                    "drought wildfire disease\n"
                                    "smoke wildlife climate coastline\n"
                                    "magnet nail motor wire\n"
                                    "triangle rectangle graph angle\n"
                                    "charity mayor committee ramp\n"
                                    "openly briefly gradually suddenly\n"
                                    "software privacy communication permission\n"
                                    "oxygen hydrogen moisture foam\n"
                                    "strategy format procedure background\n"
                                    "district union citizen principal\n"
                                    "responsibility criticism commitment confidence\n"
                                    "interview archive survivor\n"
                                    "courage curiosity patience ambition\n"
                                    "blame relationship discipline creativity\n"
                                    "outline priority deadline feedback\n"
                                    "grain shipment product quantity\n"
                                    "warehouse document researcher generation";

// Words of each grade that fill the choices up when a word's group has too few.
const char *const gradeFillerText[] = {
    "rabbit milk pencil nose tree rice ear banana yellow run bird red bag cake",
    "frog chair window train soup ice tea school horse peach bus purple",
    "tiger shirt clock lemon map kite panda rainy skirt cabbage lake",
    "museum fork swan melon zoo nurse valley january cheese gloves ticket kitchen corner wave",
    "drum spider tent flute palace torch snake bamboo compass whale drawer",
    "passport ambulance dentist desert camera elevator poem wallet factory biscuit silver",
    "kettle camel fridge mirror comma diary garlic whistle stairs frost helmet screen signal carpenter",
    "microscope pulse ramp clay nail brain graph roof mayor iron dancer rectangle essay",
    "warehouse speaker continent document oxygen council right shipment moisture tradition",
};

// The table is split once, on the first call, and the same list serves later calls, so the
// returned reference stays valid while the program runs normally.
const QList<QStringList> &relatedWordGroups()
{
    static const QList<QStringList> groups = [] {
        QList<QStringList> result;
        // `split` keeps empty parts here, so words need exactly one space between them and the
        // table must not end in a newline; otherwise empty strings would become group members.
        for (const QString &line : QString::fromLatin1(relatedWordText).split(u'\n'))
            result.append(line.split(u' '));
        return result;
    }();
    return groups;
}

// Grade 1 reads entry 0 and grade 9 entry 8. A grade outside the table gives an empty list, which
// leaves the related words as the sole source of distractors.
QStringList gradeFillers(int grade)
{
    // This check must come before the array access below, because `grade - 1` is used as the index
    // unchecked.
    if (grade < 1 || grade > int(std::size(gradeFillerText)))
        return {};
    return QString::fromLatin1(gradeFillerText[grade - 1]).split(u' ');
}

// Each list entry is equally likely, so repeating a kind raises its weight. For grade 8 the index
// runs over four entries: meaning and spelling have one chance in four each, context two in four.
Kind randomKind(int grade)
{
    static const QList<Kind> early{Kind::meaning, Kind::listen};
    static const QList<Kind> middle{Kind::meaning, Kind::listen, Kind::letters, Kind::spelling};
    static const QList<Kind> late{Kind::meaning, Kind::spelling, Kind::context, Kind::context};
    // The borders are inclusive: grade 2 still uses `early`, 3 and 6 use `middle`, 7 uses `late`.
    // Numbers below 1 also fall into `early`, and numbers above 9 into `late`.
    const QList<Kind> &pool = grade <= 2 ? early : grade <= 6 ? middle : late;
    return pool[PuzzleRandom::index(int(pool.size()))];
}

/// A random position after the first that holds a letter, if the spelling has one.
std::optional<qint64> missingLetterPosition(const QString &spelling)
{
    QList<qint64> letters;
    // Starting at 1 keeps the first character visible. For "ice" the candidates are 1 and 2; for
    // "T-shirt" they are 2 to 6, as the hyphen at 1 is not a letter.
    for (qsizetype i = 1; i < spelling.size(); ++i) {
        if (spelling[i].isLetter())
            letters.append(i);
    }
    // A one-character spelling ends here. Returning before the draw also means that `index` is not
    // asked to choose from an empty list.
    if (letters.isEmpty())
        return std::nullopt;
    return letters[PuzzleRandom::index(int(letters.size()))];
}

// Returns up to three distractors plus the word's own meaning, in random order. Fewer come back
// when the group and the fillers have too few usable words, so callers must not assume four
// entries.
QStringList meaningChoices(const VocabularyWord &word, const QHash<QString, VocabularyWord> &words)
{
    const QString id = word.id();
    QStringList group;
    // A word may stand in several groups, and the order of the table decides. "pencil" is found in
    // the group of "book" and "pen", so the later group with "crayon" is not used for it.
    for (const QStringList &candidateGroup : relatedWordGroups()) {
        if (candidateGroup.contains(id)) {
            group = candidateGroup;
            break;
        }
    }
    QStringList fillers = gradeFillers(word.grade);
    // The two lists are shuffled separately and joined afterwards. That varies the distractors
    // from question to question while related words still come before fillers; shuffling the
    // joined list would lose this preference.
    PuzzleRandom::shuffle(group);
    PuzzleRandom::shuffle(fillers);
    // Seeding the set with the right meaning excludes the word itself, which is a member of its
    // own group, and also any other word that shares its meaning. Without it, two choices could
    // both be right.
    QSet<QString> usedMeanings{word.meaning};
    QStringList choices;
    for (const QString &candidate : group + fillers) {
        // The limit counts distractors, as the right meaning is added after the loop. If the group
        // yields two usable meanings, the first usable filler becomes the third and the loop
        // stops.
        if (choices.size() == 3)
            break;
        const auto found = words.constFind(candidate);
        // The missing-word test must stay first, since the other two dereference `found`. The
        // grade test matters because groups mix words without regard to grade, and a word absent
        // from `words` has no meaning to offer.
        if (found == words.cend() || found->grade != word.grade || usedMeanings.contains(found->meaning))
            continue;
        // Recording each accepted meaning stops a later candidate with the same meaning, including
        // a filler that already came from the group.
        usedMeanings.insert(found->meaning);
        choices.append(found->meaning);
    }
    // Up to here the right meaning would be last every time, so the list is shuffled once more to
    // hide its position.
    choices.append(word.meaning);
    PuzzleRandom::shuffle(choices);
    return choices;
}

} // namespace

// The result refers to the word by id and copies meanings into `choices`, so the offered meanings
// stay as drawn even if `words` changes later. `gap` is set for `letters` alone, and `choices` for
// `listen` and `meaning` alone.
VocabularyQuestion VocabularyQuestion::make(const VocabularyWord &word, std::optional<Kind> kind,
                                            const QHash<QString, VocabularyWord> &words)
{
    VocabularyQuestion question;
    question.wordID = word.id();
    // The argument of `value_or` is evaluated in either case, so a random kind is drawn even when
    // the caller gives one; the given kind still wins.
    question.kind = kind.value_or(randomKind(word.grade));
    if (question.kind == Kind::letters) {
        question.gap = missingLetterPosition(word.spelling);
        if (question.gap)
            return question;
        // Reached when the spelling has no letter after its first character, for example a
        // one-letter word. Changing the kind before the next test lets the question receive its
        // choices.
        question.kind = Kind::meaning;
    }
    // Spelling and context questions keep an empty `choices`. `VocabularyStore::answer` relies on
    // this: an empty list means that any typed text of acceptable length is admitted.
    if (question.kind == Kind::listen || question.kind == Kind::meaning)
        question.choices = meaningChoices(word, words);
    return question;
}

// The switch has no default branch; the empty string after it covers a `kind` value outside the
// enumerators.
QString VocabularyQuestion::prompt(const VocabularyWord &word) const
{
    switch (kind) {
    case Kind::listen:
        return QStringLiteral("听发音，选词义");
    case Kind::meaning:
        return word.spelling;
    case Kind::letters: {
        QString shown = word.spelling;
        // The gap may have been read from storage and `word` is supplied separately, so the
        // position is checked against this spelling. With gap 1, "cat" is shown as "c＿t"; a gap
        // that is absent or out of range leaves the spelling whole.
        if (gap && *gap >= 0 && *gap < shown.size())
            shown.replace(*gap, 1, QStringLiteral("＿"));
        return shown;
    }
    case Kind::spelling:
        return word.meaning;
    case Kind::context:
        return word.cloze();
    }
    return {};
}

QString VocabularyQuestion::answer(const VocabularyWord &word) const
{
    switch (kind) {
    case Kind::listen:
    case Kind::meaning:
        return word.meaning;
    case Kind::letters:
        // The bounds are the same as in `prompt`, so the letter expected is the one blanked out
        // there: gap 1 in "cat" gives "a". Without a usable gap the answer is empty.
        return gap && *gap >= 0 && *gap < word.spelling.size() ? word.spelling.mid(*gap, 1) : QString();
    case Kind::spelling:
    case Kind::context:
        return word.spelling;
    }
    return {};
}

// Only the response is trimmed, so `expected` must come without outer spaces. " Ice " matches
// "ice", while "ice  cream" with two spaces does not match "ice cream".
bool VocabularyQuestion::matches(const QString &response, const QString &expected)
{
    return response.trimmed().compare(expected, Qt::CaseInsensitive) == 0;
}

VocabularyQuestion VocabularyQuestion::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The values fill the struct by position, so their order must follow the declaration: wordID,
    // kind, choices, gap. A new member needs its place here and in `toJson`.
    return {json.required<QString>("wordID"), json.required<Kind>("kind"), json.required<QStringList>("choices"),
            json.optional<qint64>("gap")};
}

QJsonValue VocabularyQuestion::toJson() const
{
    return Json::ObjectWriter()
        .set("wordID", wordID)
        .set("kind", kind)
        .set("choices", choices)
        .setOptional("gap", gap)
        .object();
}

} // namespace kivora
