import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentCenter
import "qrc:/qt/qml/Kivora/DesignSystem/FocusMoves.js" as FocusMoves

// The sidebar of the centre's sections: one capsule row per section, the current one
// filled with the brand colour. Tab reaches every row, Up and Down move between them and
// Return or Space opens one. The rows are low enough that the whole list shows in the
// settings window at its fixed height, with room to spare; a lower window scrolls the list.
Rectangle {
    id: root

    required property ParentManagementCenter centre
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    // The row of the current section, which takes the keyboard when it moves to the list.
    function currentRow() {
        for (let index = 0; index < rows.count; ++index) {
            const row = rows.itemAt(index)
            if (row && row.current)
                return row
        }
        return rows.count > 0 ? rows.itemAt(0) : null
    }

    color: kivoraPalette.sidebar
    Accessible.name: "家长管理菜单"

    ScrollView {
        // A focus scope, which would report the keyboard's focus as an unnamed panel beside
        // the control that has it.
        Accessible.ignored: true
        anchors.fill: parent
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        Column {
            width: root.width
            padding: 8
            spacing: 2

            Repeater {
                id: rows
                model: root.centre.sections

                delegate: ItemDelegate {
                    id: row

                    required property var modelData
                    readonly property bool current: root.centre.currentSection === modelData.section

                    // Tells the rows apart from the other controls of the centre's Tab order.
                    readonly property bool sectionRow: true

                    objectName: "section_" + modelData.title
                    focusPolicy: Qt.TabFocus
                    width: root.width - 16
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 4
                    bottomPadding: 4
                    text: modelData.title
                    Accessible.name: modelData.title
                    Accessible.selected: current
                    onClicked: root.centre.requestSection(modelData.section)
                    Keys.onUpPressed: FocusMoves.moveToPeer(row, false, item => item.sectionRow === true)
                    Keys.onDownPressed: FocusMoves.moveToPeer(row, true, item => item.sectionRow === true)

                    background: Rectangle {
                        radius: height / 2
                        color: row.current ? root.kivoraPalette.brandPrimary : "transparent"
                    }

                    contentItem: RowLayout {
                        spacing: 10
                        StorybookIconMedallion {
                            icon: row.modelData.symbol
                            size: 24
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
