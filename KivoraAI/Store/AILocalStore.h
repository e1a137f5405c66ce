#pragma once

#include "KivoraAI/Records/AIPreferences.h"
#include "KivoraAI/Records/AIThread.h"
#include "KivoraAI/Records/ChatTurn.h"
#include "KivoraAI/Records/WeeklyReport.h"
#include "KivoraAI/Store/MonthUsage.h"
#include "KivoraCore/Database/DatabaseQueue.h"
#include "KivoraCore/Foundation/Date.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <memory>
#include <optional>

namespace kivora {

/// Everything the assistant remembers on this computer, in "assistant.sqlite": the
/// settings, the children's conversations and turns, one usage row per request and each
/// child's latest weekly report.
///
/// Every operation is one read or one write transaction on the store's queue and blocks
/// its caller; a failed write changes nothing. Refusals are PairingFailure sentences;
/// database and JSON failures pass through unchanged.
class AILocalStore {
public:
    /// Opens (creating) the file and applies the missing migrations: the schema script, then
    /// the seal of the parents' limits (AILimitsSeal). With `limitsKey` (32 bytes) the limits
    /// are sealed and checked, and `recorded` says that the keyring records the store as
    /// sealed; without a key nothing is sealed. Throws DatabaseError.
    explicit AILocalStore(const QString &path, const std::optional<QByteArray> &limitsKey = std::nullopt,
                          bool recorded = false);
    /// The store as the program opens it: its limits sealed with this computer's AI limits
    /// key, and recorded in the keyring as sealed from its first opening on. Throws what
    /// opening the store or the keychain throws.
    static std::unique_ptr<AILocalStore> openSealed(const QString &path);

    DatabaseQueue &queue() { return *m_queue; }

    /// The stored settings (kept as bytes or, written by another tool, as text), or fresh
    /// defaults (not written) when none were saved or when a row no seal vouches for does
    /// not decode.
    AIPreferences settings();
    /// Stores the parents' settings and seals them with the usage rows as they stand, which
    /// also repairs damaged limits.
    void saveSettings(const AIPreferences &settings);

    /// Throws PairingFailure with AILimitsSeal::damageSentence() when the seal does not vouch
    /// for the stored settings and usage (a removed settings row included).
    void requireLimitsIntact();
    /// AILimitsSeal::damageSentence() while the seal does not vouch for the stored settings and
    /// usage; none while it does.
    std::optional<QString> limitsDamage();

    /// The child's conversations, most recently changed first.
    QList<AIThread> threads(const QUuid &child);
    /// The turns in order. With `route`, a conversation that is not the child's or began
    /// under another route is refused ("此档案无法继续这段对话。").
    QList<ChatTurn> turns(const QUuid &child, const QUuid &conversation, const std::optional<QString> &route = {});
    /// Adds `turns` (creating the conversation when `isNew`), refusing when the conversation
    /// is not the child's under `route` or holds another number of turns than `expected`.
    void appendTurns(const QUuid &conversation, bool isNew, const QList<ChatTurn> &turns, const QUuid &child,
                     const QString &route, qint64 expected);
    void deleteThread(const QUuid &child, const QUuid &conversation);

    /// Checks the child's daily count and the connection's monthly budget, both counted by
    /// the day of `date` in `familyZone`, and inserts a provisional row at the estimated
    /// cost; returns the row's id. Throws
    /// AILimitsSeal::damageSentence() when the seal does not vouch for the stored settings and
    /// usage, "今天的使用次数已用完。" or "此配置的月预算不足。".
    QString reserveUsage(Date date, const QTimeZone &familyZone, const QUuid &child, qint64 dailyLimit, qint64 inputEstimate,
                         const AIConnection &connection, qint64 outputAllowance);
    void settleUsage(const QString &row, double cost, qint64 input, qint64 output);
    /// Gives the question back: its cost and tokens become 0, and it no longer counts
    /// against the child's questions of the day.
    void refundUsage(const QString &row);
    MonthUsage monthUsage(const QUuid &connection, Date date);

    void saveReport(const QUuid &child, const WeeklyReport &report);
    std::optional<WeeklyReport> report(const QUuid &child);

private:
    std::unique_ptr<DatabaseQueue> m_queue;
};

} // namespace kivora
