#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Reading/ReadingCatalog.h"
#include "KivoraCore/Reading/ReadingText.h"
#include "KivoraCore/Typing/TypingKeys.h"

#include <QSet>

namespace kivora::ReadingCatalog {

namespace {

constexpr qsizetype fewestFableSections = 3;
constexpr qsizetype mostFableSections = 6;

bool isTypableOnKeyboard(const QString &typingText)
{
    for (const QChar c : typingText) {
        const char16_t unit = c.unicode();
        // A tab is typed with its key; every line break is refused.
        if (unit >= 128 || unit == u'\n' || unit == u'\v' || unit == u'\f' || unit == u'\r')
            return false;
    }
    return true;
}

bool isKeyboardSyllable(const QString &syllable)
{
    const QString letters = ReadingText::keyboardPinyin(syllable);
    if (syllable.isEmpty() || letters.isEmpty())
        return false;
    for (const QChar c : letters) {
        if (c < u'a' || c > u'z')
            return false;
    }
    return true;
}

qsizetype letterCount(const QString &text)
{
    qsizetype letters = 0;
    for (const QString &character : TypingKeys::split(text)) {
        if (ReadingText::isLetter(character))
            ++letters;
    }
    return letters;
}

/// The pieces of `text` between characters that are not letters.
QStringList words(const QString &text)
{
    QStringList result;
    QString word;
    for (const QString &character : TypingKeys::split(text)) {
        if (ReadingText::isLetter(character)) {
            word += character;
        } else if (!word.isEmpty()) {
            result.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        result.append(word);
    return result;
}

bool questionIsSound(const ReadingQuestion &question)
{
    if (question.prompt.isEmpty() || question.explanation.isEmpty() || question.choices.size() < 2)
        return false;
    if (QSet<QString>(question.choices.begin(), question.choices.end()).size() != question.choices.size())
        return false;
    for (const QString &choice : question.choices) {
        if (choice.isEmpty())
            return false;
    }
    return question.answer >= 0 && question.answer < question.choices.size();
}

bool segmentIsSound(const ReadingSegment &segment, ReadingKind kind)
{
    if (segment.text.isEmpty() || segment.meaning.isEmpty() || segment.quiz.isEmpty() || segment.quiz.size() > 2)
        return false;
    if (!isTypableOnKeyboard(segment.typingText()))
        return false;
    if (ReadingKinds::isChinese(kind)) {
        if (!segment.pinyin || segment.pinyin->isEmpty() || letterCount(segment.text) != segment.pinyin->size())
            return false;
        for (const QString &syllable : *segment.pinyin) {
            if (!isKeyboardSyllable(syllable))
                return false;
        }
    } else if (segment.pinyin) {
        return false;
    }
    if (kind == ReadingKind::grammar
        && (!segment.highlight || segment.highlight->isEmpty() || !words(segment.text).contains(*segment.highlight)))
        return false;
    for (const ReadingQuestion &question : segment.quiz) {
        if (!questionIsSound(question))
            return false;
    }
    return true;
}

bool workRulesHold(const ReadingWork &work)
{
    if (work.id.isEmpty() || work.title.isEmpty() || work.guide.isEmpty() || work.source.isEmpty()
        || work.segments.isEmpty())
        return false;
    if (const std::optional<ReadingCurriculum> &curriculum = work.curriculum) {
        if (curriculum->grade < 1 || curriculum->grade > 6 || curriculum->term < 1 || curriculum->term > 2
            || curriculum->topic.isEmpty() || curriculum->reference.isEmpty())
            return false;
    }
    if (work.kind == ReadingKind::story
        && (work.segments.size() < fewestFableSections || work.segments.size() > mostFableSections || !work.moral
            || work.moral->isEmpty()))
        return false;
    return true;
}

} // namespace

QList<ReadingWork> validate(const QList<ReadingWork> &works)
{
    QSet<QString> seen;
    for (const ReadingWork &work : works) {
        const bool repeated = seen.contains(work.id);
        seen.insert(work.id);
        bool sound = !repeated && workRulesHold(work);
        for (qsizetype i = 0; sound && i < work.segments.size(); ++i)
            sound = segmentIsSound(work.segments.at(i), work.kind);
        if (!sound)
            throw PairingFailure(QStringLiteral("阅读材料需要修正：") + work.id);
    }
    QList<ReadingWork> reviewed;
    for (const ReadingWork &work : works) {
        if (work.reviewedBy && !work.reviewedBy->trimmed().isEmpty())
            reviewed.append(work);
    }
    return reviewed;
}

} // namespace kivora::ReadingCatalog
