#pragma once

#include "KivoraCore/BoardTables/BoardGameKind.h"
#include "KivoraCore/Database/DatabaseQueue.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Puzzles/HuarongAction.h"
#include "KivoraCore/Puzzles/HuarongGame.h"
#include "KivoraCore/Puzzles/LetterRainRound.h"
#include "KivoraCore/Puzzles/LogicRound.h"
#include "KivoraCore/Puzzles/MiniGameKind.h"
#include "KivoraCore/Puzzles/SokobanGame.h"
#include "KivoraCore/Puzzles/SudokuGame.h"
#include "KivoraCore/Reading/ReadingHistory.h"
#include "KivoraCore/Reading/ReadingSession.h"
#include "KivoraCore/Reading/ReadingWork.h"
#include "KivoraCore/Training/KnowledgePass.h"
#include "KivoraCore/Training/ParentStudyReport.h"
#include "KivoraCore/Training/ProgressSnapshot.h"
#include "KivoraCore/Training/TrainingHistory.h"
#include "KivoraCore/Training/TypingAward.h"
#include "KivoraCore/Typing/RoundResult.h"
#include "KivoraCore/Vocabulary/VocabularyOverview.h"
#include "KivoraCore/Vocabulary/VocabularySession.h"
#include "KivoraCore/Wallet/ComputerDifficulty.h"
#include "KivoraCore/Wallet/FreeVideoUsage.h"
#include "KivoraCore/Wallet/GameRewardResult.h"
#include "KivoraCore/Wallet/LedgerBinding.h"
#include "KivoraCore/Wallet/LedgerPage.h"
#include "KivoraCore/Wallet/LearningRewardSettings.h"
#include "KivoraCore/Wallet/RewardCatalogEdit.h"
#include "KivoraCore/Wallet/RewardCommand.h"
#include "KivoraCore/Wallet/RewardReport.h"
#include "KivoraCore/Wallet/RewardRules.h"
#include "KivoraCore/Wallet/ViewingState.h"
#include "KivoraCore/Wallet/WalletView.h"

#include <QByteArray>
#include <QFuture>
#include <QSet>
#include <QList>
#include <QStringList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>

namespace kivora {

class BoardRoomCache;

/// One child's training database: everything the child does and earns, behind one serial
/// database queue. Shared by reference (hold it in a std::shared_ptr); it keeps no state
/// besides the queue and the board tables it last read or wrote (BoardRoomCache).
///
/// Every operation runs as one read or one write transaction on the queue and returns when
/// it has finished; a thrown error leaves the database as it was before the operation.
class TrainingStore final {
public:
    /// Opens (creating) the database at `path`:
    /// 1. every connection gets `familyRequired()` and `walletSignature(data)`, the latter
    ///    signing with `signingKey` (32 bytes) or giving empty blobs without one;
    /// 2. the migrations that are missing are applied in order (on a ledger that
    ///    `binding` says the keyring records as signed, a lost signing migration signs
    ///    nothing and leaves the wallet damaged: see LedgerBinding);
    /// 2b. with a binding the keyring does not record yet, the seals that vouch for the
    ///    ledger and the rules as they are now are bound to its owner;
    /// 3. with `confirmedWallet` and a key, the ledger is reconciled with that report;
    /// 4. with `checkLocalWallet`, the local ledger check runs (a failing row marks the
    ///    wallet damaged instead of failing the opening); otherwise, with a key, the ledger
    ///    is verified and a row that fails makes the opening throw WalletIntegrityFailure.
    ///    Both read only the rows after the ledger's checkpoint;
    /// 5. with a key, every row is checked again on the store's worker (see
    ///    olderRowsChecked); an award, a game prize, a vocabulary batch or a purchase settled
    ///    before that check has finished checks every row itself first (see VerifiedLedgerDay).
    /// Throws what any step throws; PairingFailure "设备账本密钥损坏。" for a key that is not
    /// 32 bytes long.
    TrainingStore(const QString &path, const std::optional<QByteArray> &signingKey, bool familyRequired,
                  const std::optional<RewardReport> &confirmedWallet, bool checkLocalWallet = false,
                  const std::optional<LedgerBinding> &binding = std::nullopt);
    ~TrainingStore();
    TrainingStore(const TrainingStore &) = delete;
    TrainingStore &operator=(const TrainingStore &) = delete;

    /// Pages in the write-ahead log past which the store's worker checkpoints it (see
    /// DatabaseConfiguration::backgroundCheckpointPages).
    static constexpr int backgroundCheckpointPages = 4000;

    /// The queue every read and write of the database goes through.
    DatabaseQueue &queue() const { return *m_queue; }
    /// The board tables this store last read or wrote, decoded and vouched for.
    BoardRoomCache &boardRooms() const { return *m_boardRooms; }

    /// Installs the training SQL functions on a new connection.
    static void prepareConnection(Database &database, bool familyRequired,
                                  const std::optional<QByteArray> &signingKey,
                                  const std::optional<LedgerBinding> &binding = std::nullopt);

    /// One write transaction: brings the ledger into agreement with the wallet report the
    /// family confirmed, at `now` (see WalletLedger::checkAgainstCloud).
    void checkWalletAgainstCloud(const RewardReport &report, Date now);
    /// One write transaction: the parent's recovery of this wallet, which no family manages,
    /// at `at` (see WalletLedger::recoverLocally).
    void recoverLocalWallet(Date at);
    /// One write transaction: the local ledger check of a wallet no family manages; true
    /// when the ledger is intact (see WalletLedger::checkLocalWallet).
    bool isLocalWalletIntact();
    /// The check of every row that the opening queued on the store's worker, for the rows
    /// its checkpoint let it trust unread: false when one failed, and then the ledger's seal
    /// was broken, so that every later check and opening shows the damage. Holds true at
    /// once for a store opened without a key. The check runs in slices of a few thousand
    /// rows, each its own read transaction: the store's other reads and writes run between
    /// them, and a day shown meanwhile is read by its column (WalletLedger::eventsAsShown).
    QFuture<bool> olderRowsChecked() const { return m_olderRowsCheck; }
    /// One read: the reward rules in force.
    RewardRules appliedRules();
    /// One write transaction: stores the gift the child chose as wish target.
    void setWish(const QUuid &gift);
    /// The family's rules with the parents' commands: checks `rules` (PairingFailure with the
    /// rules' validation sentence, before any transaction), then applies both in one write
    /// transaction at `appliedAt` (see WalletLedger::applyRules); a failure keeps nothing. A
    /// refused command is skipped alone: gives the refusals' sentences, in command order.
    QStringList applyFamilyRules(const RewardRules &rules, const QList<RewardCommand> &commands, qint64 generation,
                          qint64 revision, Date appliedAt);
    /// applyFamilyRules on the store's worker; the check's failure too comes through the future.
    QFuture<QStringList> applyFamilyRulesInBackground(RewardRules rules, QList<RewardCommand> commands,
                                                      qint64 generation, qint64 revision, Date appliedAt);
    /// One read: the whole wallet as one report, every event in it (see
    /// WalletLedger::redemptionState): for the family and the backups, not for a screen.
    RewardReport rewardReport();
    /// One read: the wallet as the screens show it now, without the ledger's older rows
    /// (see WalletLedger::walletView).
    WalletView walletView();
    /// One read on the queue's worker: the verified events of `day` (a family day) or of the
    /// whole ledger, newest first (of one date, the one booked last first).
    QFuture<QList<WalletEvent>> walletEvents(const std::optional<QString> &day);
    /// One read on the queue's worker: a page of the whole ledger's verified events, the last
    /// booked first, before the row `olderThan` (see WalletLedger::eventsPage).
    QFuture<LedgerPage> walletEventsPage(std::optional<qint64> olderThan, qsizetype size = LedgerPage::size);
    /// One read: the ids of gift-order events that have not reached the family yet.
    QSet<QString> pendingGiftOrderIDs();
    /// One write transaction: the events of `report`, which the family now holds, leave the
    /// outbox.
    void removeReportedFromOutbox(const RewardReport &report);
    /// removeReportedFromOutbox on the store's worker.
    QFuture<void> removeReportedFromOutboxInBackground(RewardReport report);
    /// One write transaction: a parent's new learning settings, opened as `baseline` (see
    /// WalletLedger::saveLearningEdit). Throws PairingFailure; nothing is then stored.
    void saveLearningEdit(const LearningRewardSettings &baseline, const LearningRewardSettings &settings);
    /// One write transaction: a parent's catalogue edit merged strictly into the catalogue in
    /// force (see WalletLedger::saveCatalogEdit). Throws PairingFailure; nothing is then stored.
    void saveCatalogEdit(const RewardCatalogEdit &edit);

    // Clock guard (see ClockSample).
    /// One write transaction: samples the clocks as {wall, uptime, this run, elapsed} and
    /// checks the sample against the stored one and against `server` (a server's time, with
    /// the seconds the exchange took as `roundTrip`); an anomaly freezes the family day's
    /// learning awards. Throws what the check throws; nothing is then kept.
    void checkClock(Date wall, double uptime, const std::optional<Date> &server = std::nullopt,
                    double roundTrip = 0);
    /// checkClock on the store's worker; what the check throws comes through the future.
    QFuture<void> checkClockInBackground(Date wall, double uptime, std::optional<Date> server, double roundTrip);
    /// Inside the caller's write transaction, before a learning award dated `wall` is
    /// settled: for rules of no family (generation 0) checks a sample taken now, without
    /// server time. Throws a stored "policy" that does not decode, and what the check throws.
    static void checkClockBeforeAward(Date wall, Database &database);

    // Typing rounds, levels and typing awards (see TrainingStoreTyping.cpp).
    /// One write transaction: the clock guard's check before an award, then recordRound
    /// with the current time as the completion moment. Throws PairingFailure "训练记录无效。"
    /// for a round outside the lesson table or with impossible counts, and what the clock
    /// check, the database or the wallet throws; nothing is then stored. Saving a round
    /// that is already stored changes nothing.
    void save(const RoundResult &round);
    /// One read: the tutorial and reading flags, the highest open lesson (the lesson after
    /// the highest cleared one, at most 5) and every lesson's streak.
    ProgressSnapshot load();
    /// One write transaction: marks the keyboard tutorial as taught.
    void finishTutorial();
    /// One write transaction: opens reading for the child whatever the typing progress (the
    /// sealed reading switch; an unsealed row opens nothing).
    void unlockReading();
    /// One read: every typing award, by date then id.
    QList<TypingAward> awards();
    /// One read running `fn(Database &)` and returning its result (a list, say).
    template <class Fn>
    auto read(Fn &&fn)
    {
        return m_queue->read(std::forward<Fn>(fn));
    }
    /// One write transaction running `fn(Database &)`; what it throws rolls everything back.
    template <class Fn>
    auto write(Fn &&fn)
    {
        return m_queue->write(std::forward<Fn>(fn));
    }
    /// Inside the caller's write transaction: stores the round completed at `completedAt`
    /// once. A new round is granted its tickets through the wallet (learning id
    /// "typing_round:" + the round's id; the round value at 90 % accuracy, plus the speed
    /// value at the lesson's target speed; within the day's caps), gets its typingAwards row
    /// with the tickets granted and moves its lesson's streak: up by one (at most 3) when it
    /// passed, back to 0 when not; a streak of 3 clears the lesson for good. A round whose
    /// id is already stored changes nothing. Throws PairingFailure "训练记录无效。" before
    /// writing for a level outside 1 to 5, negative correct keystrokes or more correct
    /// keystrokes than attempts.
    static void recordRound(const RoundResult &round, Date completedAt, Database &database);
    /// Every typingAwards row, by date then id.
    static QList<TypingAward> typingAwards(Database &database);

    // Reading practice (see TrainingStoreReading.cpp).
    /// One write transaction: stores the session unless a later version of it is stored
    /// (see upsertReadingSession) and, when this version was stored and has just scored a
    /// section, settles that section once: its tickets at 90 % accuracy (full on the first
    /// eligible practice of the passage within 7 days, half on the second, none after), and
    /// on the first one the tickets of its right answers and a completion bonus. Returns
    /// whether this version was stored. Throws what the database, the clock check or the
    /// wallet throws; nothing is then stored.
    bool saveReadingSession(const ReadingSession &session);
    /// Inside the caller's write transaction: stores the session with its seal unless the
    /// stored version has a higher revision, or the same revision and a later `updatedAt`; a
    /// stored version the seal does not vouch for is set aside first. True when stored.
    static bool upsertReadingSession(const ReadingSession &session, Database &database);
    /// One read: every stored session whose seal vouches for it (see ReadingSeals), most
    /// recently modified first (ties by id). One such row that does not decode fails the
    /// whole list.
    QList<ReadingSession> readingSessions();
    static QList<ReadingSession> readingSessions(Database &database);
    /// One read: the reading sessions and the typing rounds with their completion times.
    ReadingHistory readingHistory();
    static ReadingHistory readingHistory(Database &database);
    /// One read on the queue's worker: the parent's report at `now`: the week's brief and the
    /// typing trend in the family calendar of the rules in force, with the titles of the
    /// shipped catalogue. The future holds what the read throws, a ledger or rules that fail
    /// their check included.
    QFuture<ParentStudyReport> parentStudyReport(Date now);
    /// One write transaction: the work recommended on `date`'s family day: the stored one
    /// while it is among `available`, else `pick`, which is then stored (nothing is stored
    /// without a pick).
    std::optional<ReadingWork> dailyRecommendation(const std::optional<ReadingWork> &pick,
                                                   const QList<ReadingWork> &available, Date date);

    // The learning history (see TrainingStoreHistory.cpp).
    /// One read: the whole learning history, with the wallet report when `includingWallet`.
    /// Throws PairingFailure "训练记录标识无效。" for a stored round whose id is not a UUID, the
    /// decoding error of a stored row, and (with the wallet) WalletIntegrityFailure.
    TrainingHistory history(bool includingWallet);
    /// Merges `history` into the database in one write transaction: nothing stored is deleted
    /// and importing the same history twice changes nothing the second time. Throws
    /// PairingFailure "训练记录缺少完成时间。" before writing when the rounds and their
    /// completion times differ in number; any other failure (the ledger's refusal, a round
    /// outside the lesson table, a database error) rolls everything back and is passed on.
    void restore(const TrainingHistory &history);
    /// The read of `history` inside the caller's transaction.
    static TrainingHistory historyRows(Database &database, bool includingWallet);
    /// The import of `restore` inside the caller's write transaction.
    static void importHistoryRows(const TrainingHistory &history, Database &database);
    /// Every knowledgePass row, by date then lesson id.
    static QList<KnowledgePass> knowledgePasses(Database &database);

    // Wallet figures and game-win prizes (see TrainingStoreWallet.cpp).
    /// One read: today's free-video time under `rules` at `date` (see WalletLedger::freeVideoUsage);
    /// after it, one write when the record of free-video time is damaged, which records the
    /// day as used up (WalletLedger::markFreeVideoDayUsedUp).
    FreeVideoUsage freeVideoUsage(const RewardRules &rules, Date date);
    // Spending tickets (see WalletLedger::redeemMinutes, orderGift, settleGiftOrder); each one
    // write transaction that writes nothing when it throws.
    void redeemMinutes(qint64 minutes, const QUuid &requestID, qint64 generation, qint64 revision,
                       const std::optional<qint64> &expectedPrice, bool hasLibraryVideos, Date date);
    void orderGift(const GiftItem &gift, const QUuid &orderID, qint64 generation, qint64 revision, Date date);
    /// A parent settles a pending order: delivered in person without `refundReason`, else
    /// refunded with it. An order that is not pending is left alone.
    void settleGiftOrder(const QUuid &orderID, const std::optional<QString> &refundReason, Date date);

    /// Free-video time of one playback in the family day `day`: the largest report counts.
    /// Less than 1 millisecond writes nothing and opens no transaction.
    void recordFreeVideoTime(const QString &day, const QUuid &session, qint64 milliseconds);
    /// Paid viewing of one record, and the rules and ledger state after it, in one write
    /// transaction (see WalletLedger::recordWatch).
    ViewingState recordWatch(qint64 seconds, const QUuid &session, qint64 sequence, Date date);
    /// The rules in force, today's events and the ledger's figures in one read transaction
    /// (see WalletLedger::viewingState).
    ViewingState viewingState();
    /// One write transaction: a parent ended the current viewing at `date`.
    void endViewingLocally(Date date);
    /// A parent's reward (positive) or deduction (negative) with its reason, once per
    /// `adjustment`. Throws PairingFailure "请填写有效的心愿券张数和奖惩原因。" before opening a
    /// transaction for an empty reason or an amount of 0 or beyond 10000 either way.
    void localAdjustment(qint64 amount, const QString &reason, const QUuid &adjustment, Date date);
    /// One write transaction: pauses or resumes viewing for the rest of `date`'s family day.
    void setLocalViewingPause(bool paused, Date date);
    /// One write transaction: switches the continuous viewing pause of the stored rules.
    void setContinuousViewingPause(bool paused, Date date);
    /// One read: what a win of `kind` at `difficulty` would earn at `date` (see
    /// GameRewards::prizeOffer).
    GameRewardResult miniGamePrizeOffer(const MiniGameKind &kind, ComputerDifficulty difficulty, Date date);
    /// The same for the board game's mini-game kind.
    GameRewardResult boardGamePrizeOffer(BoardGameKind kind, ComputerDifficulty difficulty, Date date);

    // Huarong (see TrainingStoreHuarong.cpp): one saved game per level under
    // "huarong.game.<level id>", the level opened last under "huarong.active".
    /// One write transaction: the game of `level`, else of the level opened last, else of the
    /// first level; a level without a saved game starts fresh and is saved. A damaged save
    /// (one that does not read, names an unknown level or does not replay from the level's
    /// start) is set aside and refused with PairingFailure DamagedSaves::setAsideSentence.
    HuarongGame loadHuarong(const std::optional<HuarongLevel> &level = std::nullopt);
    /// One write transaction: applies `action` to the stored game of `game`'s level when the
    /// stored one has `game`'s id and revision, and returns the stored game; a slide that
    /// solves the level books its one-time win. Throws PairingFailure "请重新打开华容道关卡。"
    /// when the level has no saved game.
    HuarongGame saveHuarong(const HuarongAction &action, const HuarongGame &game);
    /// One read: what solving `level` would pay now (0 "本关已通关" once it was won).
    GameRewardResult huarongAwarded(const HuarongLevel &level);

    // Sudoku (see TrainingStoreSudoku.cpp): the child's one puzzle under "sudoku".
    /// One read: the stored game, or nothing before the first puzzle. The save is sealed: one
    /// the program did not write, or that does not hold together (a cell that is not its
    /// clue), is set aside and refused with PairingFailure DamagedSaves::setAsideSentence.
    std::optional<SudokuGame> loadSudoku();
    /// One write transaction: a new random puzzle of `difficulty` replaces the stored one.
    /// Throws PairingFailure "数独题目已更新，请重新打开。" unless the stored game's id is
    /// `expected` (both absent counts as agreeing).
    SudokuGame newSudoku(ComputerDifficulty difficulty, const std::optional<QUuid> &expected);
    /// One write transaction: enters `digit` (0 erases) at `index` of the stored game that
    /// `game` names, and books the prize when the grid is then solved. Throws PairingFailure
    /// "数独题目已更新，请重新打开。" for another or no stored game and "请选择空格并填入 1 至 9。"
    /// for a digit beyond 0 to 9, an index off the grid or a clue cell.
    SudokuGame saveSudoku(int digit, int index, const SudokuGame &game);

    // Sokoban (see TrainingStoreSokoban.cpp): one saved game per level under
    // "sokoban.game.<level id>", the level opened last under "sokoban.active".
    /// One write transaction: the game of `level`, else of the level opened last, else of the
    /// first level; a level without a saved game starts fresh and is saved. A damaged save
    /// (one that does not read, names an unknown level or does not replay from the level's
    /// start) is set aside and refused with PairingFailure DamagedSaves::setAsideSentence.
    SokobanGame loadSokoban(const std::optional<SokobanLevel> &level = std::nullopt);
    /// One write transaction: applies `action` to the stored game of `game`'s level when the
    /// stored one has `game`'s id and revision, and returns the stored game; a step that
    /// solves the level books its one-time win. Throws PairingFailure "请重新打开推箱子关卡。"
    /// when the level has no saved game.
    SokobanGame saveSokoban(const SokobanAction &action, const SokobanGame &game);
    /// One read: what solving `level` would pay now (0 "本关已通关" once it was won).
    GameRewardResult sokobanAwarded(const SokobanLevel &level);

    // Logic puzzles (see TrainingStoreLogic.cpp): one saved round per kind, difficulty and
    // level under "logic.<kind>.<difficulty>.<level>", the level opened last of each kind
    // under "logic.<kind>.active".
    /// One write transaction: the round of the chosen level (the given difficulty, else the
    /// last one, else low; the given level, else the last one of that difficulty, else 1),
    /// made and saved when the level has none. Throws PairingFailure "关卡编号无效。" for a
    /// level outside the kind's table; a damaged or unsealed round is set aside and refused
    /// with PairingFailure DamagedSaves::setAsideSentence.
    LogicRound loadLogicRound(LogicGameKind kind, const std::optional<ComputerDifficulty> &difficulty = std::nullopt,
                              const std::optional<int> &level = std::nullopt);
    /// One write transaction: applies `move` to the stored round of `round`'s level when the
    /// stored one has `round`'s id and revision, settles a win's prize once, and returns the
    /// stored round. Throws PairingFailure "请重新打开这局游戏。" when the level has no round.
    LogicRound saveLogicRound(const LogicMove &move, const LogicRound &round);
    /// One read: what winning `round` would pay now (0 "本关已通关" for a level won before;
    /// a fruit code is always quoted afresh).
    GameRewardResult logicAwarded(const LogicRound &round);

    // Letter rain (see TrainingStoreLetterRain.cpp): the best hits per difficulty under
    // "letterRain.best.<difficulty>", each settled round's result under
    // "letterRain.result.<round id>".
    /// One read: the most hits of a settled round at `difficulty`, 0 when none.
    qint64 letterRainBest(ComputerDifficulty difficulty);
    /// One write transaction: records the best and the result of a finished round and pays
    /// a met target once; settling the round again returns its stored result. Throws
    /// PairingFailure "请先完成本局字母雨。" for a round that is not finished.
    GameRewardResult settleLetterRain(const LetterRainRound &round);

    // Vocabulary (see TrainingStoreVocabulary.cpp and VocabularyStore). The operations that
    // read the word lists throw the catalogue's failure and, for a grade without a list,
    // PairingFailure "请选择有效的学习年级。".
    /// One write transaction: the grade's unfinished round, or a new one, or nothing when no
    /// word of the grade is due at `now`.
    std::optional<VocabularySession> vocabularySession(qint64 grade, Date now);
    /// One write transaction: counts the card `wordID` of round `roundID` as studied.
    VocabularySession markVocabularyCardSeen(qint64 grade, const QString &roundID, const QString &wordID);
    /// One write transaction: the child took the hint for the current question `wordID`.
    VocabularySession useVocabularyHint(qint64 grade, const QString &roundID, const QString &wordID);
    /// One write transaction: the child opened `wordID` on the my-words shelf.
    void noteVocabularyLookup(qint64 grade, const QString &wordID);
    /// One write transaction: judges and stores an answer (see VocabularyStore::answer).
    /// Throws PairingFailure "词条与年级不符。" for a word that is not of `grade`'s list.
    VocabularySession answerVocabulary(const QString &roundID, qint64 grade, const QString &wordID,
                                       const QString &response, qint64 seconds, Date date);
    /// One read: the summary of `grade` at `now`.
    VocabularyOverview vocabularyOverview(qint64 grade, Date now);
    /// One read: every vocabulary round and answer, for the learning history.
    VocabularyHistory readVocabularyHistory();
    /// Inside the caller's write transaction: merges an imported vocabulary history.
    static void importVocabularyRounds(const VocabularyHistory &history, Database &database);

private:
    /// One write transaction: the whole ledger's check (WalletLedger::verify), which stores
    /// how far the ledger was found intact.
    void verifyLedgerOnOpen();
    /// Queues the check of every row (WalletLedger::olderRowsIntact) cut into short read
    /// transactions (WalletLedger::checkOlderRowsSlice), which keep no other connection and
    /// no caller of this store waiting for more than one slice, and then the seal's breaking
    /// when it fails, or the sealing of the ledger's running figures when they do not count yet.
    void checkOlderRowsInBackground();

    std::unique_ptr<DatabaseQueue> m_queue;
    std::unique_ptr<BoardRoomCache> m_boardRooms;
    QFuture<bool> m_olderRowsCheck;
};

} // namespace kivora
