import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentCenter

// The head both modes of the local family panel share: the mode's title, the "孩子"
// picker ("选择档案" for no child) and the link to the ledger section.
ColumnLayout {
    id: root

    required property ParentManagementCenter centre
    required property LocalFamilyPanel panel
    property string title
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    spacing: 10

    StorybookText {
        text: root.title
        font.pixelSize: 20
        font.bold: true
        color: root.kivoraPalette.inkPrimary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    RowLayout {
        spacing: 10
        StorybookText {
            text: "孩子"
            color: root.kivoraPalette.inkPrimary
        }
        MenuPicker {
            objectName: "panelChildPicker"
            Accessible.name: "孩子"
            Layout.preferredWidth: 240
            // "选择档案" stands for no child.
            model: [ "选择档案" ].concat(root.centre.availableChildNames)
            currentIndex: root.centre.availableChildIDs.indexOf(root.centre.selectedChild) + 1
            onActivated: index => root.centre.selectedChild
                         = index === 0 ? "" : root.centre.availableChildIDs[index - 1]
        }
    }

    StorybookSecondaryButton {
        objectName: "openLedgerButton"
        visible: root.panel.hasProfile
        text: "查看心愿券流水"
        onClicked: root.centre.openLedger()
    }
}
