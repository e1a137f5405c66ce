import QtQuick
import QtWebEngine
import Kivora.WebVideo

// The locked web view of one library web video, driven by its `player`. It has a data
// store of its own that is never written to disk and ends with the view. Every decision
// (navigations, load results, address changes, the page scripts' messages) is the
// player's; the view refuses new windows, file choosers, camera and microphone, the
// context menu and drops by itself.
Item {
    id: root

    required property VideoWebPlayer player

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
            if (root.player.fullScreenAllowed && !root.player.stopped)
                request.accept()
            else
                request.reject()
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
        }
    }
}
