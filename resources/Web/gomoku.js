"use strict";
// Five in a row on 15 × 15 points; black moves first.
(function () {
    const B = KivoraBoard;
    const size = 15;
    const colourTitle = function (colour) { return colour === "black" ? "黑子" : "白子"; };
    let stones = [];
    const grid = new B.Grid({
        columns: size, rows: size, points: true, unit: 36, title: "五子棋棋盘", focusIndex: 112,
        label: function (index) { return stones[index] ? colourTitle(stones[index]) : ""; },
        activate: function (index) {
            if (stones[index])
                return;
            B.play({ type: "place", to: index }).then(function (ok) { if (ok) B.sound("move"); });
        }
    });
    grid.lines(0, size - 1, 0, size - 1);
    for (const point of [48, 56, 112, 168, 176])
        B.element("circle", Object.assign({ r: 4, fill: "#6b5132" }, (function (c) { return { cx: c.x, cy: c.y }; })(grid.center(point))), grid.background);

    let lastVersion = null;
    B.start({
        render: function (state) {
            const g = state.game;
            stones = [];
            g.moves.forEach(function (point, turn) { stones[point] = turn % 2 === 0 ? "black" : "white"; });
            grid.clear();
            for (let point = 0; point < size * size; ++point) {
                if (stones[point])
                    grid.stone(point, stones[point]);
            }
            if (g.moves.length > 0)
                grid.mark(g.moves[g.moves.length - 1], "last");
            for (const point of g.winningLine || [])
                grid.mark(point, "win");
            grid.name();
            const moves = g.moves.map(function (point, turn) {
                return colourTitle(turn % 2 === 0 ? "black" : "white") + "落在" + grid.place(point) + "。";
            });
            B.setStatus(B.statusOf(state, function (c) { return c === "black" ? "黑" : "白"; }, moves[moves.length - 1]));
            B.tell(state, moves, B.turnOf(state));
            B.requestButtons(state);
            if (lastVersion !== null && lastVersion !== state.version && g.phase === "finished")
                B.sound(g.winner === state.you ? "victory" : "defeat");
            lastVersion = state.version;
        }
    });
})();
