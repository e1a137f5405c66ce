import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ChildVideoLibrary

// The control bar under a file movie: play and pause, the position with its slider, the
// length, the volume and the full-screen switch. In movie full screen the free-video labels
// move here from the hidden header.
RowLayout {
    id: root

    required property RewardPlayerPod pod
    readonly property var movie: pod.movie
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property string playText: pod.resting ? (pod.reachedEnd ? "重新播放" : "继续观看") : "暂停播放"
    readonly property real length: isNaN(pod.movieDuration) ? 1 : Math.max(pod.movieDuration, 1)

    spacing: 10

    component BarButton: ToolButton {
        id: button
        property string symbol
        property color symbolColor: "black"
        Accessible.name: text
        display: AbstractButton.IconOnly
        contentItem: SymbolIcon {
            name: button.symbol
            size: 18
            color: button.symbolColor
            opacity: button.enabled ? 1 : 0.4
        }
    }

    FreeVideoTimeLabels {
        visible: root.pod.movieFullscreen && root.pod.freeVideo && root.pod.freeTimeKnown
        watchedSeconds: root.pod.freeWatchedSeconds
        remainingSeconds: root.pod.remainingSeconds
        color: "#30b0c7"
    }
    BarButton {
        id: playButton
        text: root.playText
        symbol: root.pod.resting ? "play.fill" : "pause.fill"
        symbolColor: root.kivoraPalette.inkPrimary
        enabled: !(root.pod.resting && !root.pod.ready)
        StorybookToolTip {
            visible: playButton.hovered
            text: root.playText
        }
        onClicked: root.pod.resting ? root.pod.resume() : root.pod.rest()
    }
    StorybookText {
        objectName: "moviePosition"
        text: VideoClock.format(root.movie ? root.movie.position : 0)
        color: root.kivoraPalette.inkPrimary
        font.family: "monospace"
    }
    StorybookSlider {
        Layout.fillWidth: true
        Accessible.name: "播放位置"
        // Steps a child can follow: 5 s a key, half a minute a page.
        keyStep: 5
        pageStep: 30
        // Paused as well: the child may look for a place before going on.
        enabled: root.movie !== null && root.movie.loaded
        from: 0
        to: root.length
        value: root.movie ? root.movie.position : 0
        onMoved: {
            if (root.movie)
                root.movie.seek(value)
        }
    }
    StorybookText {
        objectName: "movieLength"
        text: VideoClock.format(root.pod.movieDuration)
        color: root.kivoraPalette.inkPrimary
        font.family: "monospace"
    }
    SymbolIcon {
        name: "speaker.wave.2"
        size: 16
        color: root.kivoraPalette.inkSecondary
    }
    StorybookSlider {
        Layout.preferredWidth: 85
        Accessible.name: "音量"
        from: 0
        to: 100
        value: root.movie ? root.movie.volume : 100
        onMoved: {
            if (root.movie)
                root.movie.setVolume(value)
        }
    }
    BarButton {
        text: root.pod.movieFullscreen ? "退出全屏" : "全屏观看"
        symbol: root.pod.movieFullscreen ? "arrow.down.right.and.arrow.up.left" : "arrow.up.left.and.arrow.down.right"
        symbolColor: root.kivoraPalette.inkPrimary
        onClicked: root.pod.toggleMovieFullscreen()
    }
}
