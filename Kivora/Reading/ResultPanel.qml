import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Reading

// A scored section: accuracy, speed, answers and tickets, a review of each question, then
// "下一段", or at the end of the work its points, its moral and the way on.
ColumnLayout {
    id: root

    required property ReadingPageModel page
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property var result: page.result
    readonly property bool shown: result.title !== undefined

    spacing: 14
    visible: shown

    StorybookCard {
        Layout.fillWidth: true
        accent: root.kivoraPalette.brandGold
        ColumnLayout {
            width: parent.width
            spacing: 10
            StorybookSectionHeader {
                title: root.result.title ?? ""
                icon: "book.closed.fill"
                color: root.kivoraPalette.brandGold
            }
            ReadingText {
                objectName: "accuracyLine"
                text: root.result.accuracyLine ?? ""
                color: root.kivoraPalette.inkPrimary
            }
            ReadingText {
                text: root.result.answersLine ?? ""
                color: root.kivoraPalette.inkPrimary
            }
            LearningBadge {
                objectName: "ticketsLine"
                text: root.result.ticketsLine ?? ""
                icon: "ticket.fill"
                color: root.kivoraPalette.brandGold
            }
        }
    }
    Repeater {
        model: root.result.reviews ?? []
        StorybookCard {
            required property var modelData
            Layout.fillWidth: true
            accent: root.kivoraPalette.brandMint
            ColumnLayout {
                width: parent.width
                spacing: 6
                ReadingText {
                    Layout.fillWidth: true
                    text: modelData.prompt
                    font.pixelSize: StorybookStyle.headlineSize
                    font.bold: true
                    color: root.kivoraPalette.inkPrimary
                    wrapMode: Text.Wrap
                }
                ReadingText {
                    Layout.fillWidth: true
                    text: modelData.line
                    color: root.kivoraPalette.inkPrimary
                    wrapMode: Text.Wrap
                }
                ReadingText {
                    Layout.fillWidth: true
                    text: modelData.explanation
                    color: root.kivoraPalette.inkSecondary
                    wrapMode: Text.Wrap
                }
            }
        }
    }
    StorybookPrimaryButton {
        visible: !(root.result.finished ?? false)
        text: "下一段"
        onClicked: root.page.nextSection()
    }
    ColumnLayout {
        visible: root.result.finished ?? false
        spacing: 10
        ReadingText {
            text: root.result.pointsLine ?? ""
            font.pixelSize: StorybookStyle.headlineSize
            color: root.kivoraPalette.inkPrimary
        }
        ReadingText {
            visible: (root.result.moral ?? "") !== ""
            text: "故事寓意"
            font.bold: true
            color: root.kivoraPalette.inkPrimary
        }
        ReadingText {
            visible: (root.result.moral ?? "") !== ""
            Layout.fillWidth: true
            text: root.result.moral ?? ""
            color: root.kivoraPalette.inkPrimary
            wrapMode: Text.Wrap
        }
        StorybookPrimaryButton {
            visible: root.result.hasUpcoming ?? false
            text: "继续本组下一篇"
            onClicked: root.page.startNextInGroup()
        }
        StorybookSecondaryButton {
            text: "查看我的书架"
            onClicked: root.page.showShelf()
        }
    }
}
