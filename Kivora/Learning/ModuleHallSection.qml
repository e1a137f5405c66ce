import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Learning

// One group of the module hall: its heading and a grid of its module cards. Study cards
// take as many columns of at least 196 points as fit; play and family share three.
ColumnLayout {
    id: root

    required property TrainingViewState viewState
    required property int group
    readonly property var palette: EnvironmentValues.kivoraPalette
    readonly property var heading: ({
        [LearningModuleList.Study]: { title: "开始学习", icon: "book.pages.fill", color: "brandPrimary" },
        [LearningModuleList.Play]: { title: "奖励与乐园", icon: "gift.fill", color: "brandGold" },
        [LearningModuleList.Family]: { title: "家庭与工具", icon: "house.and.flag.fill", color: "brandMint" }
    })[group]
    readonly property int columns: group === LearningModuleList.Study
        ? Math.max(1, Math.floor((width + 8) / (196 + 8))) : 3
    // Whole points, so rounding never pushes the last column past the edge.
    readonly property real cardWidth: Math.max(0, Math.floor((width - 8 * (columns - 1)) / columns))

    signal openPage(int page)

    objectName: "moduleSection" + group
    spacing: 8

    RowLayout {
        spacing: 8
        Accessible.role: Accessible.Heading
        Accessible.name: root.heading.title
        StorybookIconMedallion {
            icon: root.heading.icon
            color: root.palette[root.heading.color]
            size: 30
        }
        StorybookText {
            text: root.heading.title
            color: root.palette.inkPrimary
            font.pixelSize: StorybookStyle.title3Size
            font.bold: true
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: root.columns
        rowSpacing: 8
        columnSpacing: 8

        Repeater {
            model: LearningModuleList {
                id: modules
                viewState: root.viewState
                group: root.group
            }
            delegate: ModuleHallCard {
                Layout.preferredWidth: root.cardWidth
                Layout.minimumWidth: root.cardWidth
                Layout.maximumWidth: root.cardWidth
                Layout.fillHeight: true
                viewState: root.viewState
                group: root.group
                onOpenPage: page => root.openPage(page)
            }
        }
    }
}
