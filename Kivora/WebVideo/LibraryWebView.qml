import QtQuick
import QtQuick.Window
import QtWebEngine
import Kivora.WebVideo

// The locked web view of one library web video, driven by its `player`. It has a data
// store of its own that is never written to disk and ends with the view. Every decision
// (navigations, load results, address changes, the page scripts' messages) is the
// player's; the view refuses new windows, file choosers, camera and microphone, the
// context menu and drops by itself.
//
// When the page asks for full screen, the video covers the whole of our own window, which
// goes full screen, with the badge over it.
Item {
    id: root

    required property VideoWebPlayer player
    /// Shown over the video while it is full screen (the free-video time); empty shows nothing.
    property string fullScreenBadge: ""
    readonly property bool fullScreen: layer.fullScreen
    // The player's state as the video side reads it off the page it shows: it covers the
    // page until it may be shown.
    readonly property bool ready: root.player.ready
    readonly property bool presentationReady: root.player.presentationReady
    readonly property real loadProgress: root.player.loadProgress
    readonly property string notice: root.player.notice

    /// The child asked to see the page before its video reported itself presented.
    function markPresentationReady() {
        root.player.markPresentationReady()
    }

    Item {
        id: layer
        objectName: "libraryWebLayer"

        property bool fullScreen: false
        property int visibilityBefore: Window.Windowed

        function enter() {
            if (fullScreen || !root.Window.window)
                return
            visibilityBefore = root.Window.window.visibility
            fullScreen = true
            root.Window.window.showFullScreen()
        }
        function leave() {
            if (!fullScreen)
                return
            fullScreen = false
            if (root.Window.window && visibilityBefore !== Window.FullScreen)
                root.Window.window.visibility = visibilityBefore
        }

        parent: fullScreen && root.Window.contentItem ? root.Window.contentItem : root
        anchors.fill: parent
        z: fullScreen ? 1000 : 0

        WebEngineView {
            id: view
            objectName: "libraryWebView"
            anchors.fill: parent
            backgroundColor: root.player.childPlayback ? "black" : "white"
            profile: WebEngineProfile {
                offTheRecord: true
                httpCacheType: WebEngineProfile.MemoryHttpCache
                persistentCookiesPolicy: WebEngineProfile.NoPersistentCookies
                onDownloadRequested: download => {
                    download.cancel()
                    root.player.downloadRefused(download.url)
                }
            }
            settings.javascriptCanOpenWindows: false
            settings.fullScreenSupportEnabled: root.player.fullScreenAllowed
            settings.playbackRequiresUserGesture: root.player.probe
            settings.focusOnNavigationEnabled: false
            settings.pluginsEnabled: false

            onNavigationRequested: request => {
                if (!root.player.decideNavigation(request.url, request.navigationType, request.isMainFrame))
                    request.reject()
            }
            // No second window ever opens.
            onNewWindowRequested: request => {}
            onFileDialogRequested: request => {
                request.accepted = true
                request.dialogReject()
            }
            onFeaturePermissionRequested: (securityOrigin, feature) => view.grantFeaturePermission(securityOrigin, feature, false)
            onContextMenuRequested: request => request.accepted = true
            onFullScreenRequested: request => {
                if (!request.toggleOn) {
                    request.accept()
                    layer.leave()
                } else if (root.player.fullScreenAllowed && !root.player.stopped) {
                    request.accept()
                    layer.enter()
                } else {
                    request.reject()
                }
            }
            onLoadingChanged: info => root.player.loadingChanged(info.status, info.url, info.errorDomain, info.errorCode,
                                                                 info.errorString, view.title)
            onUrlChanged: root.player.addressChanged(view.url)
            onLoadProgressChanged: root.player.setLoadProgress(view.loadProgress / 100)
            onRenderProcessTerminated: (status, code) => root.player.contentProcessEnded()
            onJavaScriptConsoleMessage: (level, message, line, source) => root.player.consoleMessage(message)

            Component.onCompleted: {
                for (const entry of root.player.userScripts) {
                    const script = WebEngine.script()
                    script.name = entry.name
                    script.sourceCode = entry.sourceCode
                    script.worldId = entry.worldId
                    script.injectionPoint = entry.injectionPoint
                    script.runsOnSubFrames = entry.runsOnSubFrames
                    view.userScripts.insert(script)
                }
                root.player.attachView(view)
            }
        }

        // Clicks and hovering pass through to the video below.
        Rectangle {
            objectName: "fullScreenBadge"
            visible: layer.fullScreen && root.fullScreenBadge.length > 0
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 16
            anchors.rightMargin: 16
            width: badgeText.implicitWidth + 28
            height: badgeText.implicitHeight + 16
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.72)
            Accessible.role: Accessible.StaticText
            Accessible.name: root.fullScreenBadge

            Text {
                id: badgeText
                anchors.centerIn: parent
                text: root.fullScreenBadge
                color: "white"
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
        }
    }

    // A view taken down in full screen gives the window its former state back.
    Component.onDestruction: layer.leave()

    // Drags from elsewhere end here, over the page, with no operation possible, so
    // nothing is ever dropped into it.
    DropArea {
        anchors.fill: parent
        onEntered: drag => drag.accept(Qt.IgnoreAction)
    }

    Connections {
        target: root.player
        function onLoadRequested(address) { view.url = address }
        function onScriptRequested(source, world) { view.runJavaScript(source, world) }
        function onEvaluationRequested(source, world, token) {
            view.runJavaScript(source, world, result => root.player.evaluationFinished(token, result))
        }
        function onClearRequested() {
            view.stop()
            view.loadHtml("")
        }
        function onMediaSuspensionRequested(suspended) {
            view.audioMuted = suspended
            if (suspended)
                view.focus = false
        }
        function onFullScreenExitRequested() {
            if (view.isFullScreen)
                view.fullScreenCancelled()
            layer.leave()
        }
    }
}
