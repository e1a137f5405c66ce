"use strict";
// Go on 9, 13 or 19 lines; the record's captures are taken off as it is replayed. After two
// passes the players mark dead stones and both confirm the count.
(function () {
    const B = KivoraBoard;
    const colourTitle = function (colour) { return colour === "black" ? "黑子" : "白子"; };
    let grid = null;
    let size = 0;
    let stones = [];
    let dead = [];
    let territory = {};
    let phase = "";

    function makeGrid(lines) {
        size = lines;
        grid = new B.Grid({
            columns: size, rows: size, points: true, unit: size > 13 ? 30 : 40, title: "围棋棋盘",
            focusIndex: Math.floor(size * size / 2),
            label: function (index) {
                let text = stones[index] ? colourTitle(stones[index]) : "";
                if (dead.indexOf(index) >= 0)
                    text += "（死子）";
                if (!stones[index] && territory[index])
                    text = territory[index] === "black" ? "黑方地" : "白方地";
                return text;
            },
            activate: function (index) {
                if (phase === "scoring") {
                    if (stones[index])
                        B.play({ type: "markDead", to: index });
                    return;
                }
                if (stones[index])
                    return;
                B.play({ type: "place", to: index }).then(function (ok) { if (ok) B.sound("move"); });
            }
        });
        grid.lines(0, size - 1, 0, size - 1);
        const edge = size === 9 ? 2 : 3;
        const stars = [edge, Math.floor(size / 2), size - 1 - edge];
        for (const row of stars) {
            for (const column of stars) {
                if (size === 9 && (row === 4) !== (column === 4))
                    continue;
                const c = grid.center(column + size * row);
                B.element("circle", { cx: c.x, cy: c.y, r: 3.5, fill: "#6b5132" }, grid.background);
            }
        }
    }

    let lastVersion = null;
    B.start({
        render: function (state) {
            const g = state.game;
            if (!grid || size !== g.size)
                makeGrid(g.size);
            phase = g.phase;
            stones = [];
            let last = null;
            const moves = [];
            g.moves.forEach(function (move, turn) {
                const colour = turn % 2 === 0 ? "black" : "white";
                if (move.point === undefined || move.point === null) {
                    moves.push((colour === "black" ? "黑方" : "白方") + "停一手。");
                    return;
                }
                stones[move.point] = colour;
                for (const captured of move.captures)
                    delete stones[captured];
                last = move.point;
                moves.push(colourTitle(colour) + "落在" + grid.place(move.point)
                           + (move.captures.length > 0 ? "，提走 " + move.captures.length + " 子" : "") + "。");
            });
            dead = g.dead || [];
            territory = {};
            if (g.score) {
                for (const point of g.score.blackTerritory) territory[point] = "black";
                for (const point of g.score.whiteTerritory) territory[point] = "white";
            }
            grid.clear();
            for (let point = 0; point < size * size; ++point) {
                if (stones[point])
                    grid.stone(point, stones[point]);
                else if (territory[point])
                    B.element("rect", { x: grid.center(point).x - 5, y: grid.center(point).y - 5, width: 10, height: 10,
                                        fill: territory[point] === "black" ? "#26221e" : "#fbfaf6", stroke: "#26221e",
                                        "pointer-events": "none" }, grid.marks);
            }
            for (const point of dead)
                grid.mark(point, "selected");
            if (last !== null)
                grid.mark(last, "last");
            grid.name();
            let status = B.statusOf(state, function (c) { return c === "black" ? "黑" : "白"; }, moves[moves.length - 1]);
            let now = B.turnOf(state);
            if (g.phase === "scoring" && !B.view.history) {
                status = "数子：点选死子，双方确认后结算。黑 " + g.score.blackCount + " : 白 " + g.score.whiteCount;
                if ((g.confirmed || []).indexOf(state.you) >= 0)
                    status += " · 你已确认";
                now = status;
            }
            B.setStatus(status);
            B.tell(state, moves, now);
            B.requestButtons(state, function () {
                if (g.phase === "playing" && g.turn === state.you)
                    B.button("停一手", function () { B.play({ type: "pass" }).then(function (ok) { if (ok) B.sound("pass"); }); });
                if (g.phase === "scoring") {
                    B.button("确认结算", function () { B.play({ type: "confirmScore" }); });
                    B.button("继续下棋", function () { B.play({ type: "resumePlay" }); });
                }
                if (g.phase === "playing" || g.phase === "scoring")
                    B.button("认输", function () { B.play({ type: "resign" }); });
            });
            if (lastVersion !== null && lastVersion !== state.version && g.phase === "finished")
                B.sound(g.winner === state.you ? "victory" : "defeat");
            lastVersion = state.version;
        }
    });
})();
