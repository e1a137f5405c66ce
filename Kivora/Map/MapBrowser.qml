import QtQuick
import QtWebEngine
import Kivora.Map

// One web view on the map site. It has a data store of its own that is never written to
// disk and ends with the view, so nothing a child did on the site outlives it. Main-frame
// navigation is held to the map site over HTTPS; a page's request for a new window loads
// here when it stays on the site; downloads and file choosers are refused. A failed load
// (other than a cancelled one), a load without progress for a minute and the end of the
// web content process are reported through `failure`; the page then drops this view.
Item {
    id: root

    // The view cannot go on; `text` says why.
    signal failure(string text)

    MapBrowserCoordinator {
        id: coordinator
        onFailure: text => root.failure(text)
    }

    WebEngineView {
        id: view
        objectName: "mapWebView"
        anchors.fill: parent
        // Owned by the view, so it ends after the view's page.
        profile: WebEngineProfile {
            offTheRecord: true
            httpCacheType: WebEngineProfile.MemoryHttpCache
            persistentCookiesPolicy: WebEngineProfile.NoPersistentCookies
            onDownloadRequested: download => download.cancel()
        }
        url: coordinator.mapAddress

        onNavigationRequested: request => {
            if (!coordinator.allowsNavigation(request.url, request.isMainFrame))
                request.reject()
        }
        // Never a second window: an address on the site loads in this view.
        onNewWindowRequested: request => {
            if (coordinator.loadsNewWindowInPlace(request.requestedUrl))
                view.url = request.requestedUrl
        }
        onFileDialogRequested: request => {
            request.accepted = true
            request.dialogReject()
        }
        onLoadingChanged: info => {
            if (info.status === WebEngineLoadingInfo.LoadStartedStatus) {
                progressWatch.restart()
                return
            }
            progressWatch.stop()
            if (info.status === WebEngineLoadingInfo.LoadFailedStatus)
                coordinator.loadFailed(info.errorDomain, info.errorCode, info.errorString)
        }
        onLoadProgressChanged: {
            if (view.loading)
                progressWatch.restart()
        }
        onRenderProcessTerminated: (status, exitCode) => coordinator.contentProcessEnded()
    }

    Timer {
        id: progressWatch
        interval: coordinator.loadTimeout
        onTriggered: {
            view.stop()
            coordinator.loadTimedOut()
        }
    }

    Component.onDestruction: view.stop()
}
