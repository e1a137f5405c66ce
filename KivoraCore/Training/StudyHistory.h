#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Reading/ReadingHistory.h"
#include "KivoraCore/Wallet/WalletEvent.h"

#include <QList>
#include <QString>

#include <optional>

namespace kivora {

/// What the parent's study report reads of a child's learning history in one read.
struct StudyHistory {
    /// One answer of a vocabulary round.
    struct VocabularyAnswer {
        Date date;
        /// The family day it was recorded on, "yyyy-mm-dd".
        QString day;
        /// 1 for a word learned, 2 for a revision; none for a plain answer.
        std::optional<qint64> stage;
        qint64 seconds = 0;
    };
    /// One knowledge lesson passed.
    struct KnowledgePass {
        Date date;
        std::optional<qint64> seconds;
    };

    /// The verified ledger; none when the history was read without the wallet.
    std::optional<QList<WalletEvent>> ledger;
    QList<VocabularyAnswer> vocabulary;
    QList<KnowledgePass> passes;
    ReadingHistory reading;
};

} // namespace kivora
