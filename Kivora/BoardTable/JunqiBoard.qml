import QtQuick
import QtMultimedia
import QtWebChannel
import QtWebEngine
import Kivora.BoardTable

// The web board of one table: the kind's board page in a web view, given the table's page
// state, whether it may play (connected) and whether it replays an archived game
// (history). The page, from the program's own resources, speaks with the program over the
// web channel object "junqi"; the commands it sends go to `table`. Loaded by address, so
// the web engine is loaded only when a board is first shown.
Item {
    id: root

    property string kind: "gomoku"
    property string state: ""
    property bool connected: false
    property bool history: false
    property var table: null
    readonly property bool ready: bridge.ready

    Accessible.role: Accessible.Pane
    Accessible.name: "棋盘"

    BoardBridge {
        id: bridge
        kind: root.kind
        state: root.state
        connected: root.connected
        history: root.history
        table: root.table
        onEvaluate: script => web.runJavaScript(script)
        onPlaySound: source => {
            effect.stop()
            effect.source = source
            effect.play()
        }
    }

    // The page's news of the board (a move, whose turn it is) for a screen reader: the web
    // view passes no live region of the page on, so each news shows here as a notification
    // of its own, which a reader speaks as it appears. Each keeps its words, so news that
    // follows fast (the computer's answer) does not change what an earlier one says; the last
    // few are kept. Nothing of them is drawn.
    ListModel {
        id: news
    }
    Connections {
        target: bridge
        function onAnnounced() {
            if (bridge.announcement === "")
                return
            news.append({ text: bridge.announcement })
            while (news.count > 3)
                news.remove(0)
        }
    }
    Repeater {
        model: news
        Item {
            required property string text
            objectName: "boardNews"
            anchors.fill: parent
            z: -1
            visible: false
            Accessible.role: Accessible.Notification
            Accessible.name: text
            // Shown once made, so that it appears to a reader.
            Component.onCompleted: visible = true
        }
    }

    WebChannel {
        id: channel
        Component.onCompleted: channel.registerObject("junqi", bridge.channel)
    }

    SoundEffect {
        id: effect
        volume: 0.6
    }

    // Nothing of the board pages is kept on disk.
    WebEngineProfile {
        id: boardProfile
        offTheRecord: true
    }

    WebEngineView {
        id: web
        objectName: "boardWebView"
        anchors.fill: parent
        profile: boardProfile
        webChannel: channel
        backgroundColor: "#f6f1e6"
        // The web view gives a screen reader its page's nodes as the page has them, showing
        // even while the view is hidden (its tab is not the one shown, and a hidden page does
        // not tell its tree again): while hidden, the view itself leaves the reader's tree,
        // which takes its page with it.
        Accessible.ignored: !visible
        settings.javascriptCanOpenWindows: false
        settings.localContentCanAccessRemoteUrls: false
        settings.playbackRequiresUserGesture: false
        // A new kind loads its own page; the bridge then waits for that page's "ready".
        url: bridge.pageAddress
        onNavigationRequested: request => {
            if (!bridge.allowsNavigation(request.url))
                request.action = WebEngineNavigationRequest.IgnoreRequest
            else if (request.isMainFrame)
                bridge.pageLoading()
        }
        onNewWindowRequested: request => {}
    }
}
