import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem

// One child's card in the chooser: the companion drawn from the child's avatar, the
// nickname (at most two lines) with the grade and the kind of profile, and "进入学习",
// after a lock when the profile asks for its child PIN. A click anywhere on it picks it.
AbstractButton {
    id: root

    required property string profileID
    required property string name
    required property bool pinProtected
    required property string gradeText
    required property string kindText
    required property var avatar
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    objectName: "profileCard-" + profileID
    padding: 20
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: name

    background: InteractiveCard {
        accent: root.kivoraPalette.brandWarm
        cornerRadius: 22
    }

    contentItem: RowLayout {
        spacing: 18

        ChildCompanionMascot {
            avatar: root.avatar
            pose: CompanionPose.standing
            size: 60
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            StorybookText {
                objectName: "profileName"
                Layout.fillWidth: true
                text: root.name
                font.pixelSize: StorybookStyle.titleSize
                font.bold: true
                color: root.kivoraPalette.inkPrimary
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            RowLayout {
                spacing: 6
                LearningBadge {
                    objectName: "gradeBadge"
                    text: root.gradeText
                    color: root.kivoraPalette.brandGold
                }
                LearningBadge {
                    objectName: "kindBadge"
                    text: root.kindText
                    color: root.kivoraPalette.brandMint
                }
            }
        }
        Rectangle {
            objectName: "enterBadge"
            implicitWidth: enterRow.implicitWidth + 20
            implicitHeight: enterRow.implicitHeight + 8
            radius: height / 2
            color: StorybookStyle.withOpacity(root.kivoraPalette.brandWarm,
                                              StorybookStyle.isCozyNight(root.kivoraPalette) ? 0.24 : 0.13)
            RowLayout {
                id: enterRow
                anchors.centerIn: parent
                spacing: 6
                Item {
                    objectName: "lockMark"
                    visible: root.pinProtected
                    implicitWidth: lockIcon.implicitWidth
                    implicitHeight: lockIcon.implicitHeight
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "需要孩子 PIN"
                    SymbolIcon {
                        id: lockIcon
                        name: "lock.fill"
                        size: StorybookStyle.bodySize + 2
                        color: root.kivoraPalette.brandWarm
                    }
                }
                StorybookText {
                    text: "进入学习"
                    font.weight: Font.DemiBold
                    color: root.kivoraPalette.inkPrimary
                }
                SymbolIcon {
                    name: "chevron.right"
                    size: StorybookStyle.bodySize + 2
                    color: root.kivoraPalette.brandWarm
                    Accessible.ignored: true
                }
            }
        }
    }
}
