#pragma once

#include "KivoraCore/Vocabulary/VocabularyQuestion.h"

#include <QJsonValue>
#include <QList>
#include <QStringList>

namespace kivora {

struct VocabularySession;

/// One practice round of one grade as stored in `vocabularyRound`: the word cards to study
/// first, then one question per word. Only `cardsSeen` and `hints` change after creation.
struct VocabularyRound {
    /// A random UUID, upper-case hyphenated text.
    QString id;
    /// 1 + the largest sequence of any round of any grade when it was made.
    qint64 sequence = 0;
    qint64 grade = 0;
    /// Ids of the words to study, in study order.
    QStringList cards;
    /// One question per word of the round, in quiz order.
    QList<VocabularyQuestion> questions;
    /// How many cards have been studied, from the start of `cards`.
    qint64 cardsSeen = 0;
    /// Ids of the words whose answer in this round was helped (a set: no repeats, order
    /// carries no meaning).
    QStringList hints;

    /// Counts the card `wordID` as studied when it is the next unstudied card; otherwise
    /// changes nothing (a repeated request is harmless).
    void markCardSeen(const QString &wordID);
    /// Marks `wordID` as helped when all cards are studied and the current question of
    /// `session` is about it; otherwise throws PairingFailure "题目已更新。".
    void useHint(const QString &wordID, const VocabularySession &session);
    bool allCardsSeen() const { return cardsSeen >= cards.size(); }
    void addHint(const QString &wordID);

    bool operator==(const VocabularyRound &) const = default;

    static VocabularyRound fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
