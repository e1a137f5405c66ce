"use strict";
// A friend's browser plays the table through the table channel: the invitation link's
// fragment names the table ("#" + room id + "." + invitation, and a seated friend's resume
// link adds "." + the friend's identity), the page keeps a player identity of 64
// hexadecimal digits, and a WebSocket at "/play" on the page's own host carries the join,
// the moves and the boards. KivoraTableChannel.open() gives the board script an object with
// the same message/reply shape as the program's web channel.
(function () {
    const identityKey = "kivora.table.identity";

    function randomIdentity() {
        const bytes = new Uint8Array(32);
        crypto.getRandomValues(bytes);
        return Array.from(bytes, function (b) { return b.toString(16).padStart(2, "0"); }).join("");
    }

    function isIdentity(text) {
        return /^[0-9a-fA-F]{64}$/.test(text || "");
    }

    function playerIdentity(fromLink) {
        if (isIdentity(fromLink)) {
            localStorage.setItem(identityKey, fromLink);
            return fromLink;
        }
        let identity = localStorage.getItem(identityKey);
        if (!isIdentity(identity)) {
            identity = randomIdentity();
            localStorage.setItem(identityKey, identity);
        }
        return identity;
    }

    function open(showMessage) {
        const parts = location.hash.replace(/^#/, "").split(".");
        const replies = [];
        const pending = new Map(); // command id → request number
        let socket = null;
        let closed = false;
        // The table told the page it was closed: the connection's end then says nothing new.
        let ended = false;

        function reply(request, ok, value) {
            replies.forEach(function (handler) { handler(request, ok, value); });
        }

        function receive(event) {
            let message;
            try {
                message = JSON.parse(event.data);
            } catch (error) {
                return;
            }
            if (message.board) {
                window.junqiReceive(message.board, true, false);
                return;
            }
            if (message.closed !== undefined) {
                ended = true;
                window.junqiEnded(String(message.closed));
                return;
            }
            const request = message.receipt !== undefined ? pending.get(message.receipt) : undefined;
            if (request !== undefined)
                pending.delete(message.receipt);
            if (message.error !== undefined) {
                if (request !== undefined)
                    reply(request, false, message.error);
                else
                    showMessage(message.error);
                return;
            }
            if (request !== undefined)
                reply(request, true, true);
        }

        function connect() {
            if (parts.length < 2) {
                showMessage("请使用本局邀请链接。");
                return;
            }
            const scheme = location.protocol === "https:" ? "wss://" : "ws://";
            socket = new WebSocket(scheme + location.host + "/play");
            socket.addEventListener("open", function () {
                socket.send(JSON.stringify({ room: parts[0], invitation: parts[1], identity: playerIdentity(parts[2]) }));
            });
            socket.addEventListener("message", receive);
            socket.addEventListener("close", function () {
                closed = true;
                if (!ended)
                    window.junqiEnded("棋桌连接已断开，请重新打开邀请链接。");
                pending.forEach(function (request) { reply(request, false, "棋桌连接已断开，请重新打开邀请链接。"); });
                pending.clear();
            });
        }

        function sound(name) {
            const cue = new Audio("sounds/" + name + ".wav");
            cue.play().catch(function () {});
        }

        connect();
        return {
            reply: { connect: function (handler) { replies.push(handler); } },
            message: function (request, body) {
                if (body.action === "play") {
                    if (!socket || closed || socket.readyState !== WebSocket.OPEN) {
                        setTimeout(function () { reply(request, false, "棋桌连接已断开，请重新打开邀请链接。"); }, 0);
                        return;
                    }
                    pending.set(body.command.id, request);
                    socket.send(JSON.stringify({ command: body.command }));
                    return;
                }
                if (body.action === "sound")
                    sound(body.name);
                setTimeout(function () { reply(request, true, true); }, 0);
            }
        };
    }

    window.KivoraTableChannel = { open: open };
})();
