#include "KivoraAI/Workspace/AIWorkspace.h"

#include "KivoraAI/Safety/Redaction.h"
#include "KivoraAI/Safety/ReplyFilter.h"
#include "KivoraAI/Safety/UserCharacters.h"
#include "KivoraCore/Foundation/Json.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Training/StudyBrief.h"

namespace kivora {

namespace {

// Texts used inside coroutines are made outside them: GCC 12 cannot compile a
// QStringLiteral in a coroutine's body.
const QString noConfiguration = QStringLiteral("请先添加配置。");
const QString statisticsRole = QStringLiteral("user");

const QString weeklyReportPrompt =
    QStringLiteral("用约200字中文为家长概括孩子本周学习，根据统计给两条陪练建议。数据不足时如实说明。");

// Five figures of the brief and nothing that names the child.
QString weeklyStatistics(qint64 grade, const StudyBrief &brief)
{
    const QJsonObject statistics{{QStringLiteral("grade"), grade},
                                 {QStringLiteral("activeDays"), brief.activeDays},
                                 {QStringLiteral("learningSeconds"), brief.learningSeconds},
                                 {QStringLiteral("vocabularyLearned"), brief.vocabularyLearned.value_or(0)},
                                 {QStringLiteral("vocabularyReviewed"), brief.vocabularyReviewed.value_or(0)}};
    return QString::fromUtf8(Json::serialize(statistics));
}

// A report is shown as the service wrote it or not at all: never in a redacted form.
void checkWeeklyReply(const QString &reply)
{
    const QString failed = QStringLiteral("本次周报未通过内容检查。");
    if (!isAcceptableReply(reply))
        throw PairingFailure(failed);
    if (UserCharacters::prefix(Redaction::redacted(reply), 1000) != reply)
        throw PairingFailure(failed);
}

} // namespace

QCoro::Task<WeeklyReport> AIWorkspace::weeklyReport(QUuid child, qint64 grade, StudyBrief brief,
                                                    CancellationToken cancel)
{
    const std::optional<QString> route = currentRoute();
    if (!route)
        throw PairingFailure(noConfiguration);
    // Built before the await: GCC 12 cannot keep a braced list's array across one.
    QList<ChatTurn> turns;
    turns.append(ChatTurn{QUuid::createUuid(), statisticsRole, weeklyStatistics(grade, brief), {}});
    const QString reply = co_await complete(child, *route, turns, weeklyReportPrompt, cancel);
    checkWeeklyReply(reply);
    const WeeklyReport report{UserCharacters::prefix(reply, 350), Date::now()};
    m_store->saveReport(child, report);
    co_return report;
}

} // namespace kivora
