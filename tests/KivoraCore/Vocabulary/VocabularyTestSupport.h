#pragma once

// Shared by the vocabulary store tests: a real training database, a small grade of made-up
// words, and short ways to play a round through the store.

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Vocabulary/VocabularyStore.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"

#include <QSet>

namespace kivora::testing {

/// A made-up grade-1 word meaning "意思N": the first ones are the grade's filler words, so
/// that their questions get wrong choices to offer; the others are "wordN".
inline VocabularyWord vocabularyWord(int n)
{
    static const QStringList fillers =
        QStringLiteral("rabbit milk pencil nose tree rice ear banana yellow run bird red bag cake").split(u' ');
    const QString spelling = n < fillers.size() ? fillers[n] : QStringLiteral("word%1").arg(n);
    return {spelling, QStringLiteral("意思%1").arg(n), QStringLiteral("I say ") + spelling + u'.',
            QStringLiteral("我说。"), 1};
}

/// The failure text of `action`, or an empty text when it succeeded.
template <class Action>
QString failureOf(Action &&action)
{
    try {
        action();
    } catch (const PairingFailure &failure) {
        return QString::fromUtf8(failure.what());
    }
    return QString();
}

class VocabularyFixture {
public:
    /// `asChildStore`: opened as the program opens a child's store (TrainingFile::openAsChildStore).
    explicit VocabularyFixture(int wordCount = 12, bool asChildStore = false)
    {
        for (int n = 0; n < wordCount; ++n) {
            words.append(vocabularyWord(n));
            catalog.insert(words.last().id(), words.last());
        }
        store = asChildStore ? file.openAsChildStore() : file.open();
    }

    template <class Fn>
    auto write(Fn &&fn)
    {
        return store->write(std::forward<Fn>(fn));
    }

    std::optional<VocabularySession> start(Date now, qint64 grade = 1)
    {
        return write([&](Database &database) {
            return VocabularyStore::startOrResume(database, grade, now, words, catalog);
        });
    }

    VocabularySession seeAllCards(VocabularySession session)
    {
        const QStringList cards = session.round.cards;
        for (const QString &card : cards)
            session = write([&](Database &database) {
                return VocabularyStore::changeRound(database, session.round.grade, session.round.id,
                                                    [&card](VocabularyRound &round, const VocabularySession &) {
                                                        round.markCardSeen(card);
                                                    });
            });
        return session;
    }

    VocabularySession answer(const VocabularySession &session, const QString &response, Date date, qint64 seconds = 10)
    {
        const VocabularyWord word = catalog.value(session.currentQuestion()->wordID);
        return write([&](Database &database) {
            return VocabularyStore::answer(database, session.round.grade, session.round.id, word, response, seconds,
                                           date);
        });
    }

    /// Answers the current question rightly at `date`.
    VocabularySession answerRightly(const VocabularySession &session, Date date)
    {
        const VocabularyQuestion question = *session.currentQuestion();
        return answer(session, question.answer(catalog.value(question.wordID)), date);
    }

    /// Plays a whole round from its cards to its last answer, every answer right.
    VocabularySession playRound(Date date)
    {
        VocabularySession session = seeAllCards(*start(date));
        while (session.currentQuestion())
            session = answerRightly(session, date);
        return session;
    }

    VocabularyOverview overview(Date now)
    {
        return store->read([&](Database &database) { return VocabularyStore::overview(database, words, 1, now); });
    }

    QList<WalletEvent> ledger()
    {
        return store->read([](Database &database) { return WalletLedger::events(database); });
    }

    static QSet<QString> questionWords(const VocabularySession &session)
    {
        QSet<QString> ids;
        for (const VocabularyQuestion &question : session.round.questions)
            ids.insert(question.wordID);
        return ids;
    }

    TrainingFile file;
    std::unique_ptr<TrainingStore> store;
    QList<VocabularyWord> words;
    QHash<QString, VocabularyWord> catalog;
};

} // namespace kivora::testing
