import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentCenter

// A per-child page of the centre: the "孩子档案" picker over the page of the chosen child,
// or, with no child profile on this computer, the note where to make one.
Item {
    id: root

    required property ParentManagementCenter centre
    property Component pageComponent
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property bool hasChildren: centre.availableChildren.count > 0

    // Built afresh for every child, and for every new generation of the chosen child.
    Connections {
        target: root.centre
        function onSelectedChildPageChanged() {
            childPage.active = false
            childPage.active = Qt.binding(() => root.centre.selectedChildPage !== "")
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        visible: !root.hasChildren
        spacing: 10

        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "person.crop.circle.badge.plus"
            size: 40
            color: root.kivoraPalette.inkSecondary
        }
        StorybookText {
            Layout.alignment: Qt.AlignHCenter
            text: "还没有孩子档案"
            font.bold: true
            font.pixelSize: 20
            color: root.kivoraPalette.inkPrimary
        }
        StorybookText {
            Layout.alignment: Qt.AlignHCenter
            text: "在「孩子档案与学习」中创建本机档案后即可使用。"
            color: root.kivoraPalette.inkSecondary
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: root.hasChildren
        spacing: 0

        RowLayout {
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            spacing: 10

            StorybookText {
                text: "孩子档案"
                color: root.kivoraPalette.inkPrimary
            }
            MenuPicker {
                objectName: "childPicker"
                Accessible.name: "孩子档案"
                Layout.maximumWidth: 340
                Layout.preferredWidth: 260
                model: root.centre.availableChildren
                textRole: "name"
                valueRole: "profileID"
                // Read from the centre's list of ids, which notifies when the children are
                // loaded: `indexOfValue` alone is not evaluated again when the model fills.
                currentIndex: root.centre.availableChildIDs.indexOf(root.centre.selectedChild)
                onActivated: root.centre.selectedChild = currentValue
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: root.kivoraPalette.sidebarDivider
        }

        Loader {
            id: childPage
            objectName: "childPage"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // Only an available child has a page.
            active: root.centre.selectedChildPage !== ""
            sourceComponent: root.pageComponent
        }
    }
}
