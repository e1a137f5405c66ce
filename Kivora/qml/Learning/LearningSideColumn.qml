import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Practice

// The side column of the learning window: the child's name, the pages the window offers,
// the child switch and the parent centre at its foot.
Rectangle {
    id: root

    required property QtObject viewState
    property bool canSwitchChild: false
    property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property int currentPage: viewState.model ? viewState.model.page : -1
    readonly property bool onLessonPage: viewState.model ? viewState.model.onLessonPage : false
    function tint(opacity) {
        const c = kivoraPalette.brandPrimary
        return Qt.rgba(c.r, c.g, c.b, opacity)
    }

    color: kivoraPalette.sidebar

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        Text {
            objectName: "childName"
            Layout.fillWidth: true
            text: root.viewState.childName
            textFormat: Text.PlainText
            color: root.kivoraPalette.inkPrimary
            font.pixelSize: StorybookStyle.title3Size
            font.bold: true
            elide: Text.ElideRight
        }
        StorybookCompactButton {
            objectName: "switchChildButton"
            visible: root.canSwitchChild
            kivoraPalette: root.kivoraPalette
            text: "切换孩子"
            onClicked: root.viewState.requestChildSwitch()
        }

        Repeater {
            model: [
                { page: LearningStates.Today, name: "today", title: "今天", symbol: "sun.max.fill" },
                { page: LearningStates.Typing, name: "typing", title: "打字练习", symbol: "keyboard" }
            ]
            delegate: Rectangle {
                required property var modelData
                readonly property bool current: root.currentPage === modelData.page
                    || (modelData.page === LearningStates.Typing && root.onLessonPage)
                objectName: "pageEntry_" + modelData.name
                Layout.fillWidth: true
                implicitHeight: 40
                radius: 10
                color: current ? root.tint(0.16)
                               : entryHover.hovered ? root.tint(0.08) : "transparent"

                HoverHandler { id: entryHover }
                TapHandler { onTapped: root.viewState.openPage(modelData.page) }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    spacing: 10
                    SymbolIcon {
                        name: modelData.symbol
                        color: root.kivoraPalette.brandPrimary
                        size: 20
                    }
                    Text {
                        Layout.fillWidth: true
                        text: modelData.title
                        color: root.kivoraPalette.inkPrimary
                        font.pixelSize: StorybookStyle.bodySize
                        font.bold: parent.parent.current
                    }
                }
            }
        }

        Item { Layout.fillHeight: true }

        StorybookCompactButton {
            objectName: "parentCenterButton"
            kivoraPalette: root.kivoraPalette
            text: "家长管理"
            onClicked: root.viewState.requestParentCenter()
        }
    }
}
