"use strict";
// Shared by every board page: the link to the program over its web channel (each request
// carries an id and is answered later by the "reply" signal), the state the program
// pushes through junqiReceive, a grid of cells drawn in SVG that mouse and keyboard can
// play and a screen reader can name, the status line and buttons under the board, and the
// news of each move told to a screen reader.
(function () {
    const SVG = "http://www.w3.org/2000/svg";
    const waiting = new Map();
    let bridge = null;
    let nextRequest = 1;
    let commandCount = 0;
    let game = null;
    const view = { state: null, connected: false, history: false };
    // What a screen reader was last told of the board: the table, how many moves its game
    // had and what the game said then.
    let told = null;

    function element(name, attributes, parent) {
        const node = document.createElementNS(SVG, name);
        for (const key in attributes)
            node.setAttribute(key, attributes[key]);
        if (parent)
            parent.appendChild(node);
        return node;
    }

    function post(body) {
        return new Promise(function (resolve, reject) {
            if (!bridge) {
                reject("棋桌已关闭或正在同步。");
                return;
            }
            const request = nextRequest++;
            waiting.set(request, { resolve: resolve, reject: reject });
            bridge.message(request, body);
        });
    }

    // Inside the program the web engine offers its channel transport and the channel's
    // script among its own resources; in a friend's browser the table channel stands in.
    // The channel's script is fetched as soon as this one runs, beside the game's own script.
    const inProgram = typeof qt !== "undefined" && !!qt.webChannelTransport;
    let channelScript = null;
    if (inProgram && typeof QWebChannel === "undefined") {
        channelScript = document.createElement("script");
        channelScript.src = "qrc:///qtwebchannel/qwebchannel.js";
        document.head.appendChild(channelScript);
    }

    function connect() {
        if (!inProgram) {
            const script = document.createElement("script");
            script.src = "table-channel.js";
            script.addEventListener("load", function () { attach(KivoraTableChannel.open(setMessage)); });
            document.head.appendChild(script);
            return;
        }
        if (typeof QWebChannel !== "undefined")
            openChannel();
        else if (channelScript)
            channelScript.addEventListener("load", openChannel);
    }

    function openChannel() {
        new QWebChannel(qt.webChannelTransport, function (channel) {
            attach(channel.objects.junqi);
        });
    }

    function attach(channelBridge) {
        bridge = channelBridge;
        bridge.reply.connect(function (request, ok, value) {
            const entry = waiting.get(request);
            if (!entry)
                return;
            waiting.delete(request);
            if (ok)
                entry.resolve(value);
            else
                entry.reject(value);
        });
        post({ action: "ready" });
    }

    function setMessage(text) {
        document.getElementById("message").textContent = text || "";
    }

    function sound(name) {
        if (view.connected && !view.history)
            post({ action: "sound", name: name }).catch(function () {});
    }

    // Sends one command of the child; the table answers true or the sentence that refuses it.
    function play(command) {
        if (!view.state || !view.connected || view.history)
            return Promise.resolve(false);
        command.id = "move-" + Date.now().toString(36) + "-" + (++commandCount);
        command.version = view.state.version;
        setMessage("");
        return post({ action: "play", room: view.state.room, command: command }).then(function () {
            return true;
        }, function (error) {
            setMessage(String(error));
            return false;
        });
    }

    const requestTitles = { undo: "悔棋", restart: "重新开始" };

    // What the status line says of the game now, after whose side the child plays: the
    // replay's result, a seat still empty, the result, a request, or whose turn it is.
    // Shared by the engines other than Junqi.
    function turnOf(state) {
        const g = state.game;
        if (view.history)
            return "复盘：" + (g.result || "");
        if (g.phase === "waiting")
            return "请等待对方入座。";
        if (g.phase === "finished") {
            let text = g.result || "对局结束";
            if (g.winner === state.you)
                text += " · 你赢了！";
            else if (g.winner && g.winner !== "draw")
                text += " · 再接再厉";
            return text;
        }
        if (g.pending) {
            const title = requestTitles[g.pending.kind] || g.pending.kind;
            return g.pending.side === state.you ? "已请求" + title + "，等待对方回应。" : "对方请求" + title + "。";
        }
        if (g.turn === state.you)
            return "轮到你走棋。";
        return g.computerDifficulty ? "电脑正在思考…" : "等待对方走棋。";
    }

    // The status line of a game in play: the child's side, the last move (so the line
    // changes with every move, not only with the turn) and the turn; otherwise the turn alone.
    function statusOf(state, sideTitle, lastMove) {
        const g = state.game;
        const turn = turnOf(state);
        if (view.history || g.phase === "waiting" || g.phase === "finished" || g.pending)
            return turn;
        return "你执" + sideTitle(state.you) + "。" + (lastMove || "") + turn;
    }

    // Says `text` to a screen reader: in the page's live region, and inside the program
    // also through the program, whose web view passes no live region on to the reader.
    function announce(text) {
        document.getElementById("announcement").textContent = text;
        if (inProgram && bridge)
            post({ action: "announce", text: text }).catch(function () {});
    }

    // Tells a screen reader what changed on the board: `moves` are the sentences of the
    // game's moves so far, in order ("黑子落在第8行第9列。"), `now` what the game says now
    // (whose turn it is, a request, the result). The moves new since the last board are
    // told, then `now`; a take-back or a new game says so. The first board a page shows is
    // read, not told, and a replay tells nothing.
    function tell(state, moves, now) {
        if (view.history) {
            told = null;
            return;
        }
        const before = told && told.room === state.room ? told : null;
        told = { room: state.room, moves: moves.length, now: now };
        if (!before)
            return;
        let news = "";
        if (moves.length > before.moves)
            news = moves.slice(Math.max(before.moves, moves.length - 4)).join("");
        else if (moves.length < before.moves)
            news = moves.length === 0 ? "新的一局开始。" : "已悔棋，退回到第" + moves.length + "手。";
        else if (now === before.now)
            return;
        announce(news + now);
    }

    function button(title, action) {
        const node = document.createElement("button");
        node.type = "button";
        node.textContent = title;
        node.addEventListener("click", action);
        document.getElementById("actions").appendChild(node);
        return node;
    }

    // The buttons of the requests every engine other than Junqi knows, and a game's own.
    function requestButtons(state, extra) {
        const actions = document.getElementById("actions");
        actions.textContent = "";
        if (view.history || !view.connected)
            return;
        const g = state.game;
        if (g.pending) {
            if (g.pending.side === state.you) {
                button("撤回请求", function () { play({ type: "cancelRequest" }); });
            } else {
                button("同意", function () { play({ type: "answer", accept: true }); });
                button("拒绝", function () { play({ type: "answer", accept: false }); });
            }
            return;
        }
        if (extra)
            extra();
        if (g.phase === "playing" && (!g.computerDifficulty || g.canPracticeUndo))
            button("悔棋", function () { play({ type: "undo" }).then(function (ok) { if (ok) sound("undo"); }); });
        if (g.phase !== "waiting")
            button("重新开始", function () { play({ type: "restart" }).then(function (ok) { if (ok) sound("start"); }); });
    }

    // A grid of columns × rows cells, drawn as points (intersections) or squares. Cell
    // index = column + columns × row; row 0 is drawn at the top unless flipped. One cell
    // at a time is in the tab order; arrow keys move on screen, Enter or Space plays.
    function Grid(options) {
        this.columns = options.columns;
        this.rows = options.rows;
        this.unit = options.unit || 40;
        this.points = !!options.points;
        this.flipped = false;
        this.focusIndex = options.focusIndex || 0;
        this.label = options.label;
        this.activate = options.activate;
        const margin = this.points ? this.unit * 0.75 : this.unit * 0.25;
        this.margin = margin;
        const width = this.points ? (this.columns - 1) * this.unit + 2 * margin : this.columns * this.unit + 2 * margin;
        const height = this.points ? (this.rows - 1) * this.unit + 2 * margin : this.rows * this.unit + 2 * margin;
        const host = document.getElementById("board");
        host.textContent = "";
        this.svg = element("svg", { viewBox: "0 0 " + width + " " + height, role: "grid",
                                    "aria-label": options.title }, host);
        this.background = element("g", {}, this.svg);
        this.pieces = element("g", {}, this.svg);
        this.marks = element("g", {}, this.svg);
        this.cellLayer = element("g", {}, this.svg);
        this.cells = [];
        const grid = this;
        for (let row = 0; row < this.rows; ++row) {
            const line = element("g", { role: "row" }, this.cellLayer);
            for (let column = 0; column < this.columns; ++column) {
                const index = column + this.columns * row;
                const cell = element("g", { class: "cell", role: "gridcell", tabindex: "-1", "data-index": index }, line);
                element("rect", { class: "hit", fill: "transparent" }, cell);
                element("rect", { class: "focus-ring", rx: 6 }, cell);
                cell.addEventListener("click", function () { grid.focus(index); grid.activate(index); });
                cell.addEventListener("keydown", function (event) { grid.key(event, index); });
                this.cells.push(cell);
            }
        }
        this.layout();
    }

    Grid.prototype.visual = function (index) {
        let column = index % this.columns;
        let row = Math.floor(index / this.columns);
        if (this.flipped) {
            column = this.columns - 1 - column;
            row = this.rows - 1 - row;
        }
        return { column: column, row: row };
    };

    Grid.prototype.indexAt = function (column, row) {
        if (this.flipped) {
            column = this.columns - 1 - column;
            row = this.rows - 1 - row;
        }
        return column + this.columns * row;
    };

    // The centre of a cell in board coordinates.
    Grid.prototype.center = function (index) {
        const at = this.visual(index);
        const offset = this.points ? 0 : this.unit / 2;
        return { x: this.margin + offset + at.column * this.unit, y: this.margin + offset + at.row * this.unit };
    };

    Grid.prototype.layout = function () {
        const half = this.unit / 2;
        for (let index = 0; index < this.cells.length; ++index) {
            const c = this.center(index);
            for (const rect of this.cells[index].querySelectorAll("rect")) {
                rect.setAttribute("x", c.x - half);
                rect.setAttribute("y", c.y - half);
                rect.setAttribute("width", this.unit);
                rect.setAttribute("height", this.unit);
            }
        }
        this.cells[this.focusIndex].setAttribute("tabindex", "0");
    };

    Grid.prototype.setFlipped = function (flipped) {
        if (this.flipped === flipped)
            return;
        this.flipped = flipped;
        this.layout();
    };

    Grid.prototype.focus = function (index) {
        this.cells[this.focusIndex].setAttribute("tabindex", "-1");
        this.focusIndex = index;
        this.cells[index].setAttribute("tabindex", "0");
        this.cells[index].focus();
    };

    Grid.prototype.key = function (event, index) {
        const at = this.visual(index);
        const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
        if (moves[event.key]) {
            const column = Math.max(0, Math.min(this.columns - 1, at.column + moves[event.key][0]));
            const row = Math.max(0, Math.min(this.rows - 1, at.row + moves[event.key][1]));
            this.focus(this.indexAt(column, row));
            event.preventDefault();
        } else if (event.key === "Enter" || event.key === " ") {
            this.activate(index);
            event.preventDefault();
        }
    };

    // A cell's place as a screen reader names it, counted on screen from the top left.
    Grid.prototype.place = function (index) {
        const at = this.visual(index);
        return "第" + (at.row + 1) + "行第" + (at.column + 1) + "列";
    };

    // Names every cell for a screen reader: its place, then what stands on it.
    Grid.prototype.name = function () {
        for (let index = 0; index < this.cells.length; ++index) {
            const place = this.place(index);
            const what = this.label(index);
            this.cells[index].setAttribute("aria-label", what ? place + "，" + what : place + "，空");
        }
    };

    Grid.prototype.clear = function () {
        this.pieces.textContent = "";
        this.marks.textContent = "";
    };

    Grid.prototype.stone = function (index, colour) {
        const c = this.center(index);
        const fill = colour === "black" ? "#26221e" : "#fbfaf6";
        element("circle", { cx: c.x, cy: c.y, r: this.unit * 0.43, fill: fill, stroke: "#26221e",
                            "stroke-width": 1.2 }, this.pieces);
    };

    Grid.prototype.disc = function (index, fill, stroke, text, textColour) {
        const c = this.center(index);
        element("circle", { cx: c.x, cy: c.y, r: this.unit * 0.44, fill: fill, stroke: stroke,
                            "stroke-width": 2 }, this.pieces);
        if (text) {
            const label = element("text", { x: c.x, y: c.y + this.unit * 0.15, "text-anchor": "middle",
                                            "font-size": this.unit * 0.42, fill: textColour || stroke,
                                            "font-weight": "bold" }, this.pieces);
            label.textContent = text;
        }
    };

    // A chess figure as large as its square allows: the solid figure for both sides, filled
    // in the side's colour and outlined so that a white piece stands out on a light square.
    // The text selector keeps the pawn from turning into a colour emoji.
    Grid.prototype.figure = function (index, text, fill, outline) {
        const c = this.center(index);
        const node = element("text", { x: c.x, y: c.y + this.unit * 0.04, "text-anchor": "middle",
                                       "dominant-baseline": "central", "font-size": this.unit * 0.8,
                                       "font-family": "DejaVu Sans, sans-serif", fill: fill, stroke: outline,
                                       "stroke-width": this.unit * 0.05, "stroke-linejoin": "round",
                                       "paint-order": "stroke" }, this.pieces);
        node.textContent = text + "\uFE0E";
    };

    Grid.prototype.mark = function (index, kind) {
        const c = this.center(index);
        if (kind === "legal")
            element("circle", { class: "legal-dot", cx: c.x, cy: c.y, r: this.unit * 0.14 }, this.marks);
        else if (kind === "last")
            element("circle", { class: "last-mark", cx: c.x, cy: c.y, r: this.unit * 0.47 }, this.marks);
        else if (kind === "selected")
            element("circle", { class: "selected-ring", cx: c.x, cy: c.y, r: this.unit * 0.47 }, this.marks);
        else if (kind === "win")
            element("circle", { class: "win-mark", cx: c.x, cy: c.y, r: this.unit * 0.12 }, this.marks);
    };

    // Lines between point centres, for the boards played on intersections.
    Grid.prototype.lines = function (columnsFrom, columnsTo, rowsFrom, rowsTo) {
        const g = this.background;
        for (let row = rowsFrom; row <= rowsTo; ++row) {
            const a = this.center(this.columns * row + columnsFrom), b = this.center(this.columns * row + columnsTo);
            element("line", { x1: a.x, y1: a.y, x2: b.x, y2: b.y, stroke: "#6b5132", "stroke-width": 1.2 }, g);
        }
        for (let column = columnsFrom; column <= columnsTo; ++column) {
            const a = this.center(column + this.columns * rowsFrom), b = this.center(column + this.columns * rowsTo);
            element("line", { x1: a.x, y1: a.y, x2: b.x, y2: b.y, stroke: "#6b5132", "stroke-width": 1.2 }, g);
        }
    };

    Grid.prototype.square = function (index, fill) {
        const c = this.center(index);
        const half = this.unit / 2;
        element("rect", { x: c.x - half, y: c.y - half, width: this.unit, height: this.unit, fill: fill }, this.background);
    };

    Grid.prototype.line = function (from, to, colour, width) {
        const a = this.center(from), b = this.center(to);
        element("line", { x1: a.x, y1: a.y, x2: b.x, y2: b.y, stroke: colour || "#6b5132",
                          "stroke-width": width || 1.2 }, this.background);
    };

    Grid.prototype.text = function (index, text, colour, scale) {
        const c = this.center(index);
        const node = element("text", { x: c.x, y: c.y + this.unit * 0.12, "text-anchor": "middle",
                                       "font-size": this.unit * (scale || 0.3), fill: colour || "#6b5132" },
                             this.background);
        node.textContent = text;
    };

    // The live region where a screen reader hears each move; it shows nothing on screen.
    const region = document.createElement("div");
    region.id = "announcement";
    region.className = "reader-only";
    region.setAttribute("aria-live", "polite");
    region.setAttribute("aria-atomic", "true");
    document.body.appendChild(region);

    // Pages register their game: { render(state) } is called with every state the program sends.
    function start(page) {
        game = page;
        if (view.state)
            game.render(view.state);
        connect();
    }

    window.junqiReceive = function (state, connected, history) {
        const before = view.state;
        view.state = state;
        view.connected = !!connected;
        view.history = !!history;
        if (!before || before.version !== state.version)
            setMessage("");
        if (game)
            game.render(state);
    };

    // The table is gone (the child closed it, or its connection ended): the status line says
    // so in place of whose turn it is, and no button or cell plays any more.
    window.junqiEnded = function (sentence) {
        view.connected = false;
        setMessage("");
        document.getElementById("actions").textContent = "";
        document.getElementById("status").textContent = sentence;
        announce(sentence);
    };

    window.KivoraBoard = {
        Grid: Grid, start: start, play: play, sound: sound, post: post, view: view,
        statusOf: statusOf, turnOf: turnOf, tell: tell, requestButtons: requestButtons, button: button,
        element: element,
        setStatus: function (text) { document.getElementById("status").textContent = text; },
        setMessage: setMessage
    };
})();
