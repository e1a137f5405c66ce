"use strict";
// Reversi on 8 × 8 squares; the discs of each move are turned as the record says.
(function () {
    const B = KivoraBoard;
    const size = 8;
    const colourTitle = function (colour) { return colour === "black" ? "黑棋" : "白棋"; };
    let cells = [];
    let legal = [];
    const grid = new B.Grid({
        columns: size, rows: size, unit: 48, title: "黑白棋棋盘", focusIndex: 19,
        label: function (index) {
            if (cells[index])
                return colourTitle(cells[index]);
            return legal.indexOf(index) >= 0 ? "可以落子" : "";
        },
        activate: function (index) {
            if (cells[index])
                return;
            B.play({ type: "place", to: index }).then(function (ok) { if (ok) B.sound("flip"); });
        }
    });
    for (let index = 0; index < size * size; ++index)
        grid.square(index, (index + Math.floor(index / size)) % 2 === 0 ? "#3f8f5a" : "#37834f");
    grid.lines(0, 0, 0, 0);

    let lastVersion = null;
    B.start({
        render: function (state) {
            const g = state.game;
            cells = g.opening.slice();
            const moves = [];
            for (const move of g.moves) {
                cells[move.point] = move.color;
                for (const flip of move.flips)
                    cells[flip] = move.color;
                moves.push(colourTitle(move.color) + "落在" + grid.place(move.point)
                           + (move.flips.length > 0 ? "，翻转 " + move.flips.length + " 枚" : "") + "。");
            }
            const mine = g.turn === state.you && g.phase === "playing" && !g.pending;
            legal = mine ? g.legal : [];
            grid.clear();
            for (let index = 0; index < size * size; ++index) {
                if (cells[index])
                    grid.stone(index, cells[index]);
            }
            for (const point of legal)
                grid.mark(point, "legal");
            if (g.moves.length > 0)
                grid.mark(g.moves[g.moves.length - 1].point, "last");
            grid.name();
            const count = function (colour) { return cells.filter(function (c) { return c === colour; }).length; };
            const score = "黑 " + count("black") + " : 白 " + count("white");
            B.setStatus(B.statusOf(state, function (c) { return c === "black" ? "黑" : "白"; }, moves[moves.length - 1])
                        + " " + score);
            // The score is told with every move, as the line shows it.
            B.tell(state, moves, score + "。" + B.turnOf(state));
            B.requestButtons(state);
            if (lastVersion !== null && lastVersion !== state.version && g.phase === "finished")
                B.sound(g.winner === state.you ? "victory" : "defeat");
            lastVersion = state.version;
        }
    });
})();
