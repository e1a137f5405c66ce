"use strict";
// Chess (8 × 8 squares) and xiangqi (9 × 10 points) from the same record: the opening
// position and the moves, with castling, en passant and promotion as the record notes them.
(function () {
    const B = KivoraBoard;
    const xiangqi = document.title.indexOf("象棋") >= 0 && document.title.indexOf("国际") < 0;
    const columns = xiangqi ? 9 : 8, rows = xiangqi ? 10 : 8;
    // The solid figures, for both sides: the hollow ones draw white pieces in hairlines.
    const chessFigures = { king: "♚", queen: "♛", rook: "♜", bishop: "♝", knight: "♞", pawn: "♟" };
    const xiangqiNames = {
        first: { king: "帅", advisor: "仕", bishop: "相", knight: "马", rook: "车", cannon: "炮", pawn: "兵" },
        second: { king: "将", advisor: "士", bishop: "象", knight: "马", rook: "车", cannon: "炮", pawn: "卒" }
    };
    const chessNames = { king: "王", queen: "后", rook: "车", bishop: "象", knight: "马", pawn: "兵" };
    const sideTitle = function (side) { return xiangqi ? (side === "first" ? "红方" : "黑方") : (side === "first" ? "白方" : "黑方"); };
    const pieceName = function (piece) {
        return sideTitle(piece.side) + (xiangqi ? xiangqiNames[piece.side][piece.role] : chessNames[piece.role]);
    };
    let cells = [];
    let legal = [];
    let state = null;
    const picker = new B.Picker(function (index) {
        return legal.filter(function (m) { return m.from === index; }).map(function (m) { return m.to; });
    }, choose);
    const grid = new B.Grid({
        columns: columns, rows: rows, points: xiangqi, unit: xiangqi ? 44 : 52,
        title: xiangqi ? "中国象棋棋盘" : "国际象棋棋盘", focusIndex: xiangqi ? 85 : 52,
        label: function (index) {
            const parts = [];
            if (cells[index])
                parts.push(pieceName(cells[index]));
            if (picker.isTarget(index))
                parts.push("可以走到这里");
            return parts.join("，");
        },
        activate: function (index) {
            if (!picker.activate(index) && state)
                draw(state);
        }
    });

    function choose(from, to) {
        const moves = legal.filter(function (m) { return m.from === from && m.to === to; });
        const capture = !!cells[to];
        const send = function (promotion) {
            const command = { type: "move", from: from, to: to };
            if (promotion)
                command.promotion = promotion;
            B.play(command).then(function (ok) { if (ok) B.sound(capture ? "capture" : "move"); });
        };
        if (moves.length > 1 && moves[0].promotion) {
            // A pawn reaching the last rank: the child picks the new piece.
            const actions = document.getElementById("actions");
            actions.textContent = "";
            B.setStatus("请选择兵升变成的棋子。");
            for (const move of moves)
                B.button("升变为" + chessNames[move.promotion], function () { send(move.promotion); });
            return;
        }
        send(moves.length > 0 ? moves[0].promotion : undefined);
    }

    function drawBoard() {
        if (xiangqi) {
            for (let row = 0; row < rows; ++row)
                grid.line(columns * row, columns * row + columns - 1);
            for (let column = 0; column < columns; ++column) {
                if (column === 0 || column === columns - 1) {
                    grid.line(column, column + columns * (rows - 1));
                } else {
                    grid.line(column, column + columns * 4);
                    grid.line(column + columns * 5, column + columns * 9);
                }
            }
            grid.line(3, 5 + columns * 2);
            grid.line(5, 3 + columns * 2);
            grid.line(3 + columns * 7, 5 + columns * 9);
            grid.line(5 + columns * 7, 3 + columns * 9);
            grid.text(2 + columns * 4, "楚河", "#6b5132", 0.45);
            grid.text(6 + columns * 4, "汉界", "#6b5132", 0.45);
        } else {
            for (let index = 0; index < 64; ++index)
                grid.square(index, (index % 8 + Math.floor(index / 8)) % 2 === 0 ? "#f0dcb4" : "#b58863");
        }
    }

    function draw(s) {
        grid.clear();
        for (let index = 0; index < columns * rows; ++index) {
            const piece = cells[index];
            if (!piece)
                continue;
            if (xiangqi)
                grid.disc(index, "#fbf0d9", piece.side === "first" ? "#c8372d" : "#26221e", xiangqiNames[piece.side][piece.role]);
            else
                grid.figure(index, chessFigures[piece.role], piece.side === "first" ? "#fbfaf6" : "#26221e", "#26221e");
        }
        const g = s.game;
        if (g.moves.length > 0) {
            grid.mark(g.moves[g.moves.length - 1].from, "last");
            grid.mark(g.moves[g.moves.length - 1].to, "last");
        }
        if (g.checkedKing !== undefined)
            grid.mark(g.checkedKing, "win");
        picker.draw(grid);
        grid.name();
    }

    let lastVersion = null;
    B.start({
        render: function (s) {
            state = s;
            const g = s.game;
            grid.setFlipped(s.you === "second");
            grid.background.textContent = "";
            drawBoard();
            cells = g.opening.slice();
            const moves = [];
            for (const move of g.moves) {
                const piece = cells[move.from];
                const taken = move.enPassantCapture !== undefined ? cells[move.enPassantCapture] : cells[move.to];
                moves.push((piece ? pieceName(piece) : "棋子") + "从" + grid.place(move.from) + "走到" + grid.place(move.to)
                           + (taken ? "，吃掉" + pieceName(taken) : "")
                           + (move.castleRook !== undefined ? "，王车易位" : "")
                           + (move.promotion ? "，升变为" + chessNames[move.promotion] : "") + "。");
                if (move.enPassantCapture !== undefined)
                    cells[move.enPassantCapture] = null;
                if (move.castleRook !== undefined) {
                    cells[(move.from + move.to) / 2] = cells[move.castleRook];
                    cells[move.castleRook] = null;
                }
                cells[move.from] = null;
                cells[move.to] = move.promotion ? { side: piece.side, role: move.promotion } : piece;
            }
            const mine = g.turn === s.you && g.phase === "playing" && !g.pending && B.view.connected && !B.view.history;
            legal = mine ? g.legal : [];
            if (lastVersion !== s.version)
                picker.selected = null;
            draw(s);
            const check = g.checkedKing !== undefined && g.phase === "playing" ? " 将军！" : "";
            B.setStatus(B.statusOf(s, function (side) { return sideTitle(side).charAt(0); }, moves[moves.length - 1]) + check);
            B.tell(s, moves, B.turnOf(s) + check);
            B.requestButtons(s);
            if (lastVersion !== null && lastVersion !== s.version) {
                if (g.phase === "finished")
                    B.sound(g.winner === s.you ? "victory" : "defeat");
                else if (g.checkedKing !== undefined)
                    B.sound("check");
            }
            lastVersion = s.version;
        }
    });
})();
