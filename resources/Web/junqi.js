"use strict";
// Junqi on 5 columns × 12 rows: blue holds rows 0 to 5, red rows 6 to 11. In the setup
// the child swaps two of its own pieces or lays them out anew, then declares ready; the
// other side's pieces stay hidden until the end.
(function () {
    const B = KivoraBoard;
    const columns = 5, rows = 12;
    const kinds = { flag: "军旗", mine: "地雷", bomb: "炸弹", engineer: "工兵", platoon: "排长", company: "连长",
                    battalion: "营长", regiment: "团长", brigade: "旅长", division: "师长", general: "军长",
                    marshal: "司令" };
    const shortKinds = { flag: "旗", mine: "雷", bomb: "炸", engineer: "工", platoon: "排", company: "连",
                         battalion: "营", regiment: "团", brigade: "旅", division: "师", general: "军", marshal: "司" };
    const sideTitle = function (side) { return side === "red" ? "红方" : "蓝方"; };
    const camps = [11, 13, 17, 21, 23, 36, 38, 42, 46, 48];
    const headquarters = [1, 3, 56, 58];
    let pieces = {};
    let legal = {};
    let state = null;
    let swapFrom = null;
    const picker = new B.Picker(function (index) { return legal[index] || []; }, function (from, to) {
        const capture = !!pieces[to];
        B.play({ type: "move", from: from, to: to }).then(function (ok) { if (ok) B.sound(capture ? "capture" : "move"); });
    });

    function setupOpen(s) {
        return s.game.phase === "setup" && !s.game.ready[s.you] && !s.game.pending && B.view.connected && !B.view.history;
    }

    const grid = new B.Grid({
        columns: columns, rows: rows, unit: 46, title: "军棋棋盘", focusIndex: 32,
        label: function (index) {
            const parts = [];
            const piece = pieces[index];
            if (piece)
                parts.push(sideTitle(piece.side) + (piece.kind ? kinds[piece.kind] : "暗子"));
            if (camps.indexOf(index) >= 0)
                parts.push("行营");
            if (headquarters.indexOf(index) >= 0)
                parts.push("大本营");
            if (picker.isTarget(index))
                parts.push("可以走到这里");
            if (swapFrom === index)
                parts.push("已选中，再选一枚自己的棋子交换");
            return parts.join("，");
        },
        activate: function (index) {
            if (!state)
                return;
            if (setupOpen(state)) {
                const own = pieces[index] && pieces[index].side === state.you;
                if (!own) {
                    swapFrom = null;
                } else if (swapFrom === null || swapFrom === index) {
                    swapFrom = swapFrom === index ? null : index;
                } else {
                    const from = swapFrom;
                    swapFrom = null;
                    B.play({ type: "swap", from: from, to: index }).then(function (ok) { if (ok) B.sound("special"); });
                }
                draw(state);
                return;
            }
            if (!picker.activate(index))
                draw(state);
        }
    });

    function drawBoard() {
        for (let index = 0; index < columns * rows; ++index)
            grid.square(index, Math.floor(index / columns) < 6 ? "#dfe6f4" : "#f4e0dc");
        for (const index of camps)
            grid.text(index, "营", "#8a7458", 0.3);
        for (const index of headquarters)
            grid.text(index, "本", "#8a7458", 0.3);
    }

    function draw(s) {
        grid.clear();
        for (const key in pieces) {
            const index = Number(key);
            const piece = pieces[key];
            const colour = piece.side === "red" ? "#c8372d" : "#2d59c8";
            grid.disc(index, "#fffaf0", colour, piece.kind ? shortKinds[piece.kind] : "?");
        }
        const last = s.game.last;
        if (last) {
            grid.mark(last.from, "last");
            grid.mark(last.to, "last");
        }
        if (swapFrom !== null)
            grid.mark(swapFrom, "selected");
        picker.draw(grid);
        grid.name();
    }

    // The log's lines as a screen reader hears them; the last move names its cells as the
    // cells are named ("红方 A3 → B4 · 吃子" reads "红方从第…走到第…，吃子。").
    function logSentences(g) {
        const lines = (g.log || []).map(function (line) { return line + "。"; });
        const moved = lines.length > 0 && g.last ? /^(\S+) \S+ → \S+ · (.*)。$/.exec(lines[lines.length - 1]) : null;
        if (moved)
            lines[lines.length - 1] = moved[1] + "从" + grid.place(g.last.from) + "走到" + grid.place(g.last.to) + "，" + moved[2] + "。";
        return lines;
    }

    // The status line; `log` is the last line of the game's log, "" for none.
    function status(s, log) {
        const g = s.game;
        if (B.view.history || g.phase === "finished") {
            const winner = g.winner ? sideTitle(g.winner) + "获胜" : "对局结束";
            return winner + (g.reason ? "：" + g.reason : "") + (g.winner === s.you && !B.view.history ? " · 你赢了！" : "");
        }
        if (!s.seats.blue || !s.seats.red)
            return "请等待对方入座。";
        if (g.pending)
            return g.pending.side === s.you ? "已发出申请，等待对方回应。" : "对方提出申请。";
        if (g.phase === "setup")
            return g.ready[s.you] ? "已准备，等待对方布阵。" : "布阵：先点一枚自己的棋子，再点另一枚交换位置。";
        const you = "你执" + sideTitle(s.you) + "。";
        if (g.turn === s.you)
            return you + "轮到你走棋。" + (log ? " " + log : "");
        return you + (g.computerDifficulty ? "电脑正在思考…" : "等待对方走棋。") + (log ? " " + log : "");
    }

    let lastVersion = null;
    B.start({
        render: function (s) {
            state = s;
            const g = s.game;
            grid.setFlipped(s.you === "blue");
            grid.background.textContent = "";
            drawBoard();
            pieces = g.board;
            legal = B.view.connected && !B.view.history ? s.legal : {};
            if (lastVersion !== s.version) {
                picker.selected = null;
                swapFrom = null;
            }
            draw(s);
            const lines = logSentences(g);
            B.setStatus(status(s, lines.length > 0 ? lines[lines.length - 1] : ""));
            B.tell(s, lines, status(s, ""));
            B.requestButtons(s, function () {
                if (setupOpen(s))
                    B.button("随机布阵", function () { B.play({ type: "layout", random: true }); });
                if (g.phase === "setup")
                    B.button(g.ready[s.you] ? "取消准备" : "布阵完成", function () { B.play({ type: "ready" }); });
            });
            if (lastVersion !== null && lastVersion !== s.version && g.phase === "finished")
                B.sound(g.winner === s.you ? "victory" : "defeat");
            lastVersion = s.version;
        }
    });
})();
