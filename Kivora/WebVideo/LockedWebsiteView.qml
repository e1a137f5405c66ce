import QtQuick
import QtWebEngine
import Kivora.WebVideo

// The locked web view of an allowed video web site, driven by its `page`. The child's own
// site data lives in the page's named store. Every decision (navigations, new windows,
// downloads, load results, address changes, the page scripts' messages) is the page's;
// the view refuses file choosers, camera and microphone, element full screen, drops and
// the context menu by itself, and never hands a link to another application.
Item {
    id: root

    required property LockedWebsitePage page

    WebEngineView {
        id: view
        objectName: "lockedWebsiteView"
        anchors.fill: parent
        profile: WebEngineProfile {
            storageName: root.page.storageName
            offTheRecord: false
            httpAcceptLanguage: WebPageLanguage.acceptLanguage
            onDownloadRequested: download => {
                download.cancel()
                root.page.downloadRefused(download.url)
            }
        }
        settings.javascriptCanOpenWindows: false
        settings.fullScreenSupportEnabled: false
        settings.focusOnNavigationEnabled: false
        settings.pluginsEnabled: false
        // Another application's link is asked about only when the child clicks it, and refused.
        settings.unknownUrlSchemePolicy: WebEngineSettings.AllowUnknownUrlSchemesFromUserInteraction

        onNavigationRequested: request => {
            if (!root.page.decideNavigation(request.url, request.navigationType, request.isMainFrame))
                request.reject()
        }
        // No second window ever opens: the page decides whether the address loads here.
        onNewWindowRequested: request => root.page.newWindowRequested(request.requestedUrl)
        onFileDialogRequested: request => {
            request.accepted = true
            request.dialogReject()
        }
        onFeaturePermissionRequested: (securityOrigin, feature) => view.grantFeaturePermission(securityOrigin, feature, false)
        onContextMenuRequested: request => request.accepted = true
        onFullScreenRequested: request => request.reject()
        onLoadingChanged: info => root.page.loadingChanged(info.status, info.url, info.errorDomain, info.errorCode,
                                                           view.title)
        onUrlChanged: root.page.addressChanged(view.url)
        onRenderProcessTerminated: (status, code) => root.page.contentProcessEnded()
        onJavaScriptConsoleMessage: (level, message, line, source) => root.page.consoleMessage(message)

        Component.onCompleted: {
            if (root.page.userAgentSuffix.length > 0)
                view.profile.httpUserAgent = view.profile.httpUserAgent + " " + root.page.userAgentSuffix
            for (const entry of root.page.userScripts) {
                const script = WebEngine.script()
                script.name = entry.name
                script.sourceCode = entry.sourceCode
                script.worldId = entry.worldId
                script.injectionPoint = entry.injectionPoint
                script.runsOnSubFrames = entry.runsOnSubFrames
                view.userScripts.insert(script)
            }
            root.page.attachView(view)
        }
    }

    // Drags from elsewhere end here with no operation possible: nothing is dropped in.
    DropArea {
        anchors.fill: parent
        onEntered: drag => drag.accept(Qt.IgnoreAction)
    }

    Connections {
        target: root.page
        function onLoadRequested(address) { view.url = address }
        function onStopLoadingRequested() { view.stop() }
        function onScriptRequested(source, world) { view.runJavaScript(source, world) }
        function onClearRequested() {
            view.stop()
            view.loadHtml("")
        }
        function onMediaSuspensionRequested(suspended) {
            view.audioMuted = suspended
            if (suspended)
                view.focus = false
        }
    }
}
