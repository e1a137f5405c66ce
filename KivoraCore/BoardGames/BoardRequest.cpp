/*
 * Runs the ask-and-answer exchange for undo and restart: a seat files a request into the caller's
 * `pending`, the other seat answers it, or the asker withdraws it. The game itself is not touched
 * here; an accepted request is handed back for the caller to carry out. Each refusal throws before
 * `pending` is written.
 */
#include "KivoraCore/BoardGames/BoardRequest.h"

#include "junqi-rules/GameError.h"

namespace kivora {

std::optional<BoardRequest> BoardRequest::handle(const Command &command, bool guest, bool canUndo,
                                                 std::optional<BoardRequest> &pending)
{
    if (command.type == "undo" || command.type == "restart") {
        if (pending)
            throw GameError("请先处理当前申请。");
        const bool undo = command.type == "undo";
        if (undo && !canUndo)
            throw GameError("当前不能悔棋。");
        pending = BoardRequest{undo ? Kind::undo : Kind::restart, guest};
        return std::nullopt;
    }
    if (command.type == "answer") {
        if (!pending || pending->guest == guest)
            throw GameError("没有需要你处理的申请。");
        // Copied first, because reset() destroys the value that the return still needs.
        const BoardRequest answered = *pending;
        pending.reset();
        // A missing `accept` counts as a no; either way the request is closed.
        if (command.accept.value_or(false))
            return answered;
        return std::nullopt;
    }
    if (command.type == "cancelRequest") {
        if (!pending || pending->guest != guest)
            throw GameError("没有你的申请。");
        pending.reset();
        return std::nullopt;
    }
    throw GameError("未知的棋局操作。");
}

QString BoardRequest::kindWord() const
{
    return kind == Kind::undo ? QStringLiteral("undo") : QStringLiteral("restart");
}

BoardRequest BoardRequest::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<Kind>("kind"), json.required<bool>("guest")};
}

QJsonValue BoardRequest::toJson() const
{
    return Json::ObjectWriter().set("kind", kind).set("guest", guest).object();
}

} // namespace kivora
