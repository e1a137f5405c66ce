import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentCenter

// The sidebar of the centre's sections: one capsule row per section, the current one
// filled with the brand colour.
Rectangle {
    id: root

    required property ParentManagementCenter centre
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    color: kivoraPalette.sidebar
    Accessible.name: "家长管理菜单"

    ScrollView {
        anchors.fill: parent
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        Column {
            width: root.width
            padding: 10
            spacing: 4

            Repeater {
                model: root.centre.sections

                delegate: ItemDelegate {
                    id: row

                    required property var modelData
                    readonly property bool current: root.centre.currentSection === modelData.section

                    objectName: "section_" + modelData.title
                    width: root.width - 20
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 6
                    bottomPadding: 6
                    text: modelData.title
                    Accessible.name: modelData.title
                    Accessible.selected: current
                    onClicked: root.centre.requestSection(modelData.section)

                    background: Rectangle {
                        radius: height / 2
                        color: row.current ? root.kivoraPalette.brandPrimary : "transparent"
                    }

                    contentItem: RowLayout {
                        spacing: 10
                        StorybookIconMedallion {
                            icon: row.modelData.symbol
                            size: 30
                            color: row.current ? "white" : root.kivoraPalette[row.modelData.medallion]
                        }
                        StorybookText {
                            Layout.fillWidth: true
                            text: row.modelData.title
                            font.weight: row.current ? Font.Bold : Font.Medium
                            color: row.current ? "white" : root.kivoraPalette.inkPrimary
                        }
                    }
                }
            }
        }
    }
}
