import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// The header of the profile chooser: the product's medallion, name and motto, the badge of
// the child's side, the theme picker (its choice restyles the whole program at once) and
// "家长设置", the child side's door to the parent centre.
RowLayout {
    id: root

    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    signal openSetup()

    spacing: 10

    StorybookIconMedallion {
        icon: "star.fill"
        color: root.kivoraPalette.brandGold
        size: 44
    }
    ColumnLayout {
        spacing: 2
        StorybookText {
            text: "Kivora"
            font.pixelSize: StorybookStyle.titleSize
            font.weight: Font.Black
            color: root.kivoraPalette.inkPrimary
        }
        StorybookText {
            text: "每一点进步，都闪着星光"
            color: root.kivoraPalette.inkSecondary
        }
    }
    LearningBadge {
        text: "孩子学习端"
        icon: "book.fill"
        color: root.kivoraPalette.brandGold
    }
    Item { Layout.fillWidth: true }
    ThemePickerBar {
        objectName: "themePicker"
    }
    StorybookSecondaryButton {
        objectName: "parentSettingsButton"
        text: "家长设置"
        onClicked: root.openSetup()
    }
}
