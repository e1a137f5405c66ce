#pragma once

#include "KivoraAI/Records/AIConnection.h"
#include "KivoraAI/Records/AIReply.h"
#include "KivoraAI/Records/ChatTurn.h"

#include <QJsonObject>
#include <QList>

/// The two wire formats of a question: the request body and the reading of the answer.
namespace kivora::AIQuestionWire {

/// The body of a question in the connection's format: model, token limit (under
/// "max_completion_tokens" on the official OpenAI host, else "max_tokens"), the system
/// prompt and one message per turn, pictures as base64 JPEG parts.
QJsonObject body(const AIConnection &connection, const QString &system, const QList<ChatTurn> &turns,
                 qint64 tokenLimit);

/// The sentence for an answer that does not read as one.
inline const QString unreadableAnswerText = QStringLiteral("服务返回了无法读取的内容。");

/// The text and token counts of an answer; PairingFailure "模型没有返回文字，请重试。" when
/// it carries no text or only white space, `unreadableAnswerText` for a negative count.
AIReply reply(ProviderFormat format, const QJsonObject &answer);

} // namespace kivora::AIQuestionWire
