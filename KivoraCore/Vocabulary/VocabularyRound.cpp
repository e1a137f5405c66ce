/*
 * Keeps the progress of one practice round: how far its cards have been studied and which words
 * were helped. Cards advance strictly in order, and `useHint` refuses help until they are
 * finished, taking the current question from the session. These methods change the object in
 * memory; writing it back is left to the caller.
 */
#include "KivoraCore/Vocabulary/VocabularyRound.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Vocabulary/VocabularySession.h"

namespace kivora {

void VocabularyRound::markCardSeen(const QString &wordID)
{
    // The bounds must be tested before the index is used. With two cards and `cardsSeen` 1, only
    // the second card's id advances the count; repeating the first id changes nothing.
    if (cardsSeen >= 0 && cardsSeen < cards.size() && cards[cardsSeen] == wordID)
        ++cardsSeen;
}

void VocabularyRound::useHint(const QString &wordID, const VocabularySession &session)
{
    const std::optional<VocabularyQuestion> current = session.currentQuestion();
    if (!allCardsSeen() || !current || current->wordID != wordID)
        throw PairingFailure(QStringLiteral("题目已更新。"));
    addHint(wordID);
}

void VocabularyRound::addHint(const QString &wordID)
{
    // Equality compares the list, so a duplicate would make otherwise equal rounds differ.
    if (!hints.contains(wordID))
        hints.append(wordID);
}

VocabularyRound VocabularyRound::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QString>("id"),
            json.required<qint64>("sequence"),
            json.required<qint64>("grade"),
            json.required<QStringList>("cards"),
            json.required<QList<VocabularyQuestion>>("questions"),
            json.required<qint64>("cardsSeen"),
            json.required<QStringList>("hints")};
}

QJsonValue VocabularyRound::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("sequence", sequence)
        .set("grade", grade)
        .set("cards", cards)
        .set("questions", questions)
        .set("cardsSeen", cardsSeen)
        .set("hints", hints)
        .object();
}

} // namespace kivora
