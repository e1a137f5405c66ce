import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ChildVideoLibrary

// The child's watch history, most recent first, its rows built as they scroll into view. A
// row that can open its video or page again hands its selection to `open`; it is disabled
// while the child cannot watch that kind of video. The content of a ChildVideoActivity, which
// sets `activity`.
ListView {
    id: root

    property VideoActivityLoader activity
    // The child, as UUID text.
    property alias profileID: historyModel.profileID
    // The ids of the library videos the child may open, in order.
    property alias videoIDs: historyModel.videoIDs
    // The learning window's model (its rules name the allowed sites).
    property alias trainer: historyModel.trainer
    property alias canWatchRewards: historyModel.canWatchRewards
    property alias canWatchFree: historyModel.canWatchFree
    readonly property alias history: historyModel
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    signal open(var selection)

    implicitHeight: contentHeight
    spacing: 10
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: ChildVideoHistoryModel {
        id: historyModel
        activity: root.activity
    }

    header: Item {
        width: root.width
        height: historyModel.empty ? emptyState.implicitHeight + 40 : 0
        visible: historyModel.empty

        VideoEmptyState {
            id: emptyState
            objectName: "historyEmptyState"
            anchors.centerIn: parent
            width: Math.min(parent.width, 420)
            symbol: "clock"
            title: "还没有观看历史"
        }
    }

    delegate: AbstractButton {
        id: row

        required property int index
        required property string title
        required property string sourceText
        required property string progressText
        required property string timeText
        required property bool showsCover
        required property string coverSource
        required property bool hasSelection
        required property bool openable

        width: ListView.view.width
        padding: 9
        // A row with nothing to open looks like the others and does nothing.
        enabled: !hasSelection || openable
        hoverEnabled: true
        Accessible.role: hasSelection ? Accessible.Button : Accessible.StaticText
        Accessible.name: title
        Accessible.description: [sourceText, progressText, timeText].filter(part => part !== "").join(" · ")
        onClicked: if (hasSelection) root.open(historyModel.selection(index))
        // A library video plays through the media module: it opens while the child points
        // at the row or tabs to it.
        onHoveredChanged: if (hovered && hasSelection) MediaModuleAhead.open()
        onVisualFocusChanged: if (visualFocus && hasSelection) MediaModuleAhead.open()

        background: Rectangle {
            radius: 10
            color: root.kivoraPalette.card
            border.width: 1
            border.color: root.kivoraPalette.cardBorder
        }

        contentItem: RowLayout {
            spacing: 12

            Item {
                Layout.preferredWidth: 96
                Layout.preferredHeight: 54
                clip: true

                VideoCover {
                    objectName: "historyCover"
                    anchors.fill: parent
                    visible: row.showsCover
                    source: row.coverSource
                }
                Rectangle {
                    objectName: "historyGlobe"
                    anchors.fill: parent
                    visible: !row.showsCover
                    radius: 6
                    color: StorybookStyle.withOpacity(root.kivoraPalette.inkPrimary, 0.06)
                    Accessible.ignored: true

                    SymbolIcon {
                        anchors.centerIn: parent
                        name: "globe"
                        size: 22
                        color: root.kivoraPalette.inkSecondary
                    }
                }
                CoverPlayOnHover {
                    anchors.fill: parent
                    diameter: 28
                    hasDestination: row.hasSelection
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                StorybookText {
                    Layout.fillWidth: true
                    text: row.title
                    font.pixelSize: StorybookStyle.headlineSize
                    font.bold: true
                    color: root.kivoraPalette.inkPrimary
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
                Row {
                    spacing: 6

                    StorybookText {
                        text: row.sourceText
                        font.pixelSize: StorybookStyle.subheadlineSize
                        color: root.kivoraPalette.inkSecondary
                        Accessible.ignored: true
                    }
                    StorybookText {
                        objectName: "historyProgress"
                        visible: row.progressText !== ""
                        text: row.progressText
                        font.pixelSize: StorybookStyle.subheadlineSize
                        font.family: "monospace"
                        color: root.kivoraPalette.inkSecondary
                        Accessible.ignored: true
                    }
                }
            }
            StorybookText {
                visible: row.timeText !== ""
                text: row.timeText
                font.pixelSize: StorybookStyle.subheadlineSize
                color: root.kivoraPalette.inkSecondary
                Accessible.ignored: true
            }
        }
    }
}
