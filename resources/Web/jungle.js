"use strict";
// Jungle on 7 columns × 9 rows: rivers, traps and dens come with the state; red moves first.
(function () {
    const B = KivoraBoard;
    const columns = 7, rows = 9;
    const animals = ["", "鼠", "猫", "狗", "狼", "豹", "虎", "狮", "象"];
    const sideTitle = function (side) { return side === "red" ? "红方" : "蓝方"; };
    const terrainTitle = { river: "河", redDen: "红方兽穴", blueDen: "蓝方兽穴", redTrap: "红方陷阱", blueTrap: "蓝方陷阱" };
    const beastName = function (beast) { return beast ? sideTitle(beast.side) + animals[beast.animal] : "棋子"; };
    let cells = [];
    let terrain = [];
    let legal = {};
    let state = null;
    const picker = new B.Picker(function (index) { return legal[index] || []; }, function (from, to) {
        const capture = !!cells[to];
        B.play({ type: "move", from: from, to: to }).then(function (ok) { if (ok) B.sound(capture ? "capture" : "move"); });
    });
    const grid = new B.Grid({
        columns: columns, rows: rows, unit: 52, title: "斗兽棋棋盘", focusIndex: 59,
        label: function (index) {
            const parts = [];
            if (cells[index])
                parts.push(sideTitle(cells[index].side) + animals[cells[index].animal]);
            if (terrainTitle[terrain[index]])
                parts.push(terrainTitle[terrain[index]]);
            if (picker.isTarget(index))
                parts.push("可以走到这里");
            return parts.join("，");
        },
        activate: function (index) {
            if (!picker.activate(index) && state)
                draw(state);
        }
    });

    function drawTerrain() {
        grid.background.textContent = "";
        const fills = { land: "#cfe3a4", river: "#8cc3e8", redDen: "#e9b1a0", blueDen: "#a9bde9",
                        redTrap: "#e2c9a0", blueTrap: "#e2c9a0" };
        for (let index = 0; index < columns * rows; ++index) {
            grid.square(index, fills[terrain[index]] || fills.land);
            if (terrain[index] && terrain[index].endsWith("Den"))
                grid.text(index, "穴", "#6b5132", 0.34);
            else if (terrain[index] && terrain[index].endsWith("Trap"))
                grid.text(index, "阱", "#6b5132", 0.34);
        }
    }

    function draw(s) {
        grid.clear();
        for (let index = 0; index < columns * rows; ++index) {
            const beast = cells[index];
            if (beast)
                grid.disc(index, "#fffaf0", beast.side === "red" ? "#c8372d" : "#2d59c8", animals[beast.animal]);
        }
        const g = s.game;
        if (g.moves.length > 0)
            grid.mark(g.moves[g.moves.length - 1].to, "last");
        picker.draw(grid);
        grid.name();
    }

    let lastVersion = null;
    B.start({
        render: function (s) {
            state = s;
            const g = s.game;
            terrain = g.terrain;
            // The child's own den at the bottom.
            grid.setFlipped(terrain.indexOf(s.you === "red" ? "redDen" : "blueDen") < columns * rows / 2);
            drawTerrain();
            cells = g.opening.slice();
            const moves = [];
            for (const move of g.moves) {
                const beast = cells[move.from];
                const taken = cells[move.to];
                moves.push(beastName(beast) + "从" + grid.place(move.from) + "走到" + grid.place(move.to)
                           + (taken ? "，吃掉" + beastName(taken) : "") + "。");
                cells[move.to] = beast;
                cells[move.from] = null;
            }
            const mine = g.turn === s.you && g.phase === "playing" && !g.pending && B.view.connected && !B.view.history;
            legal = mine ? g.legal : {};
            if (lastVersion !== s.version)
                picker.selected = null;
            draw(s);
            B.setStatus(B.statusOf(s, function (side) { return side === "red" ? "红" : "蓝"; }, moves[moves.length - 1]));
            B.tell(s, moves, B.turnOf(s));
            B.requestButtons(s);
            if (lastVersion !== null && lastVersion !== s.version && g.phase === "finished")
                B.sound(g.winner === s.you ? "victory" : "defeat");
            lastVersion = s.version;
        }
    });
})();
