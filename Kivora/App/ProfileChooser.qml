import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.App

// The chooser screen: the learner header over the cards of the ready profiles, in a
// scrolling column over the canvas gradient. A tap on a card picks that child; the
// session's problem text shows in red under the last card.
Item {
    id: root

    required property ChildHomeState home
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    objectName: "profileChooser"

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: root.kivoraPalette.canvasGradientTop }
            GradientStop { position: 1; color: root.kivoraPalette.canvasGradientBottom }
        }
    }

    ScrollView {
        id: scroll
        // A focus scope, which would report the keyboard's focus as an unnamed panel beside
        // the control that has it.
        Accessible.ignored: true
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            x: (scroll.availableWidth - width) / 2
            width: Math.min(scroll.availableWidth - 64, 760)
            spacing: 20

            Item { Layout.preferredHeight: 12 }

            LearnerHeader {
                Layout.fillWidth: true
                onOpenSetup: root.home.openParentCenter()
            }
            StorybookText {
                text: "今天谁来学习？"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font.pixelSize: StorybookStyle.largeTitleSize
                font.bold: true
                color: root.kivoraPalette.inkPrimary
            }
            StorybookText {
                text: "点一下自己的名字，就能进入学习大厅。"
                color: root.kivoraPalette.inkSecondary
            }
            Repeater {
                model: root.home.readyProfiles
                delegate: ProfileCard {
                    Layout.fillWidth: true
                    onClicked: root.home.pick(profileID, false)
                }
            }
            StorybookText {
                objectName: "chooserProblem"
                Layout.fillWidth: true
                visible: text !== ""
                text: root.home.error
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: root.kivoraPalette.brandCoral
                wrapMode: Text.Wrap
            }

            Item { Layout.preferredHeight: 12 }
        }
    }
}
