import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.LibraryMedia
import Kivora.ChildVideoLibrary

// The child's video side of the reward player: the header with the time left, the message
// and the buttons; below it the picture of the selection (a file movie with its control bar,
// a library web page, or an allowed web site), a placeholder, the loading surface or the
// message panel. Escape leaves movie full screen.
Item {
    id: root

    required property RewardPlayerPod pod
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property int content: pod.content
    // The library web page's state (its player tells it), while one is shown.
    readonly property var page: content === RewardPlayerPod.LibraryPage ? pod.webView : null
    readonly property bool pageReady: page ? page.ready === true : false
    readonly property bool pagePresented: page ? page.presentationReady === true : false

    objectName: "rewardVideoTabContent"
    Accessible.role: Accessible.Pane

    // Escape reaches here from any control of the view that has not used it.
    focus: true
    Keys.onEscapePressed: event => {
        event.accepted = root.pod.movieFullscreen
        if (root.pod.movieFullscreen)
            root.pod.exitMovieFullscreen()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RewardPlayerHeader {
            Layout.fillWidth: true
            visible: !root.pod.movieFullscreen
            pod: root.pod
        }

        Item {
            id: picture
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            // A file movie, covered while it loads or rests.
            Item {
                id: movieLayer
                anchors.fill: parent
                visible: root.content === RewardPlayerPod.Movie
                readonly property bool covered: root.pod.resting || !(root.pod.movie && root.pod.movie.loaded)

                MovieCanvas {
                    anchors.fill: parent
                    movie: root.content === RewardPlayerPod.Movie ? root.pod.movie : null
                    enabled: !movieLayer.covered
                    Accessible.ignored: movieLayer.covered
                }
                OverlayPair {
                    anchors.fill: parent
                    pod: root.pod
                    title: root.pod.movie && root.pod.movie.loaded ? "" : "正在准备本地视频"
                }
            }

            // A library web page, covered until it may be shown.
            ColumnLayout {
                id: pageLayer
                anchors.fill: parent
                visible: root.content === RewardPlayerPod.LibraryPage
                spacing: 0
                readonly property string title: root.pagePresented ? "" : (root.pageReady ? "正在准备视频" : "正在加载网页")

                StorybookText {
                    objectName: "pageNotice"
                    Layout.fillWidth: true
                    Layout.margins: 6
                    visible: root.page !== null && (root.page.notice || "") !== ""
                    text: root.page ? (root.page.notice || "") : ""
                    color: root.kivoraPalette.inkSecondary
                    font.pixelSize: StorybookStyle.calloutSize
                    wrapMode: Text.Wrap
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    EmbeddedVideo {
                        anchors.fill: parent
                        web: root.page
                        enabled: pageLayer.title === "" && !root.pod.resting
                        Accessible.ignored: !enabled
                    }
                    OverlayPair {
                        anchors.fill: parent
                        pod: root.pod
                        title: pageLayer.title
                        progress: root.pageReady || !root.page ? -1 : Number(root.page.loadProgress || 0)
                        canShowPage: root.pageReady
                        onShowPage: {
                            if (root.page)
                                root.page.markPresentationReady()
                        }
                    }
                }
            }

            EmbeddedVideo {
                objectName: "websitePicture"
                anchors.fill: parent
                visible: root.content === RewardPlayerPod.Website
                web: root.content === RewardPlayerPod.Website ? root.pod.webView : null
            }

            SymbolIcon {
                objectName: "pausedPlaceholder"
                anchors.centerIn: parent
                visible: root.content === RewardPlayerPod.Placeholder
                name: "pause.circle"
                size: 48
                color: root.kivoraPalette.inkSecondary
            }

            Rectangle {
                objectName: "messagePanel"
                anchors.fill: parent
                visible: root.content === RewardPlayerPod.MessagePanel
                color: Qt.rgba(0.065, 0.065, 0.065, 1)

                Column {
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 40, 520)
                    spacing: 16

                    StorybookText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: root.pod.message
                        color: "white"
                    }
                    StorybookPrimaryButton {
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: root.pod.ready
                        text: "重试"
                        onClicked: root.pod.resume()
                    }
                }
            }

            VideoLoadingSurface {
                objectName: "permissionSurface"
                anchors.fill: parent
                visible: root.content === RewardPlayerPod.Loading
                coverSource: root.pod.coverSource
                title: "正在确认观看权限"
            }
        }

        MovieControlBar {
            Layout.fillWidth: true
            Layout.margins: 12
            visible: root.content === RewardPlayerPod.Movie
            pod: root.pod
        }
    }

    // Over a picture: the loading surface while there is a title (only its ground and cover
    // while resting) and the rest overlay while resting.
    component OverlayPair: Item {
        id: pair
        property RewardPlayerPod pod
        property string title
        property real progress: -1
        property bool canShowPage: false
        signal showPage()

        VideoLoadingSurface {
            objectName: "pictureSurface"
            anchors.fill: parent
            visible: pair.title !== ""
            coverSource: pair.pod ? pair.pod.coverSource : ""
            title: pair.pod && pair.pod.resting ? "" : pair.title
            progress: pair.progress
            canShowPage: pair.canShowPage
            onShowPage: pair.showPage()
        }
        RestOverlay {
            anchors.fill: parent
            visible: pair.pod ? pair.pod.resting : false
            reachedEnd: pair.pod ? pair.pod.reachedEnd : false
            ready: pair.pod ? pair.pod.ready : false
            onResume: pair.pod.resume()
        }
    }
}
