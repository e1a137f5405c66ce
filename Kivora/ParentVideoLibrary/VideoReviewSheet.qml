import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.LibraryMedia
import Kivora.ParentVideoLibrary

// The sheet "审核《…》": the video's preview, the screening's notice and flagged stretches,
// and the decisions "拒绝并隐藏", "通过并显示" and, after a failed screening, "重新检查".
StorybookSheet {
    id: root
    objectName: "reviewSheet"

    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    property VideoReviewSheetModel review: null

    function openFor(model) {
        review = model
        open()
    }

    width: 640
    padding: 20
    anchors.centerIn: parent
    onClosed: {
        if (review) {
            review.closePreview()
            review.destroy()
        }
        review = null
    }

    Connections {
        target: root.review
        function onFinished() { root.close() }
    }

    background: Rectangle {
        radius: 18
        color: root.kivoraPalette.card
        border.color: root.kivoraPalette.cardBorder
    }

    contentItem: ColumnLayout {
        spacing: 12

        StorybookText {
            Layout.fillWidth: true
            text: root.review ? root.review.title : ""
            font.pixelSize: StorybookStyle.titleSize
            font.bold: true
            color: root.kivoraPalette.inkPrimary
            Accessible.role: Accessible.Heading
        }

        MovieCanvas {
            visible: root.review !== null && root.review.movie !== null
            Layout.fillWidth: true
            Layout.preferredHeight: 250
            movie: root.review ? root.review.movie : null
        }
        RowLayout {
            visible: root.review !== null && root.review.movie !== null
            Layout.fillWidth: true
            StorybookSecondaryButton {
                text: root.review && root.review.paused ? "播放" : "暂停"
                onClicked: root.review.togglePlayback()
            }
            StorybookSlider {
                Layout.fillWidth: true
                Accessible.name: "播放位置"
                keyStep: 5
                pageStep: 30
                from: 0
                to: root.review ? root.review.movieLength : 1
                value: root.review && root.review.movie ? root.review.movie.position : 0
                onMoved: root.review.seek(value)
            }
        }

        Loader {
            id: webPreview
            visible: active
            active: root.review !== null && root.review.web !== null
            Layout.fillWidth: true
            Layout.preferredHeight: 250
            onActiveChanged: {
                if (active)
                    setSource("qrc:/qt/qml/Kivora/WebVideo/LibraryWebView.qml", { "player": root.review.web })
            }
        }
        StorybookText {
            visible: root.review !== null && root.review.web !== null && root.review.web.notice !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: root.review && root.review.web ? root.review.web.notice : ""
            color: root.kivoraPalette.inkSecondary
        }

        RowLayout {
            visible: root.review !== null && root.review.reviewNotice !== ""
            BusyIndicator {
                visible: root.review !== null && root.review.checking
                running: visible
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
            }
            StorybookText {
                text: root.review ? root.review.reviewNotice : ""
                color: root.kivoraPalette.inkSecondary
            }
        }
        ScrollView {
            // A focus scope, which would report the keyboard's focus as an unnamed panel beside
            // the control that has it.
            Accessible.ignored: true
            visible: root.review !== null && root.review.segments.length > 0
            Layout.fillWidth: true
            Row {
                spacing: 6
                Repeater {
                    model: root.review ? root.review.segments : []
                    StorybookSecondaryButton {
                        required property var modelData
                        text: modelData.title
                        onClicked: root.review.seek(modelData.start)
                    }
                }
            }
        }

        StorybookText {
            objectName: "reviewError"
            visible: root.review !== null && root.review.error !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: root.review ? root.review.error : ""
            color: root.kivoraPalette.brandCoral
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            StorybookSecondaryButton {
                text: "关闭"
                onClicked: root.close()
            }
            StorybookSecondaryButton {
                visible: root.review !== null && root.review.canRescan
                text: "重新检查"
                onClicked: root.review.rescan()
            }
            Item { Layout.fillWidth: true }
            StorybookSecondaryButton {
                text: "拒绝并隐藏"
                textColor: root.kivoraPalette.brandCoral
                onClicked: root.review.reject()
            }
            StorybookPrimaryButton {
                text: "通过并显示"
                enabled: root.review !== null && root.review.canApprove
                onClicked: root.review.approve()
            }
        }
    }
}
