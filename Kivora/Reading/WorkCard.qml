import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// One work of the catalogue grid: its title, kind, shelf mark and curriculum.
ReadingCardButton {
    id: root

    property var work: ({})
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    name: work.title ?? ""
    Accessible.description: work.finished ? "已收入书架" : ""

    ColumnLayout {
        width: parent.width
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            StorybookIconMedallion {
                size: 32
                icon: root.work.finished ? "books.vertical.fill" : "book.fill"
                color: root.accent
            }
            StorybookText {
                Layout.fillWidth: true
                text: root.work.title ?? ""
                font.pixelSize: StorybookStyle.headlineSize
                font.bold: true
                color: root.kivoraPalette.inkPrimary
                wrapMode: Text.Wrap
            }
            SymbolIcon {
                name: "chevron.right"
                size: 12
                color: root.kivoraPalette.inkSecondary
                Accessible.ignored: true
            }
        }
        RowLayout {
            spacing: 8
            LearningBadge {
                text: root.work.kindTitle ?? ""
                color: root.accent
            }
            SymbolLabel {
                visible: root.work.finished ?? false
                text: "已收入书架"
                icon: "checkmark.circle.fill"
            }
        }
        StorybookText {
            visible: text !== ""
            text: root.work.curriculumLine ?? ""
            font.pixelSize: StorybookStyle.calloutSize
            color: root.kivoraPalette.inkSecondary
        }
    }

    component SymbolLabel: Row {
        property alias text: label.text
        property alias icon: symbol.name
        spacing: 4
        SymbolIcon {
            id: symbol
            size: 12
            color: root.kivoraPalette.inkSecondary
        }
        StorybookText {
            id: label
            font.pixelSize: StorybookStyle.calloutSize
            color: root.kivoraPalette.inkSecondary
        }
    }
}
