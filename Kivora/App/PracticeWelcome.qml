import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Typing
import Kivora.Practice

// The first-run warm-up: the intro with what a child can learn and the parents' two set-up
// steps, the F/J trial (the child presses `keys` in order with the index fingers) and its
// completion card. Nothing of it is stored: the trial's progress lives in `index` and
// `hint` only, and every new start begins at the first key.
Item {
    id: root

    // The trial or its completion card shows; the root keeps it in the warm-up's navigator.
    required property bool practicing
    required property bool pinConfigured
    required property bool readyToLearn
    property var keys: ["f", "j", "f", "j"]
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    // How many keys were pressed correctly; the key asked for next.
    property int index: 0
    // The coaching line of the trial; "" for none.
    property string hint: ""

    readonly property bool onTrial: practicing && index >= 0 && index < keys.length
    readonly property bool completed: practicing && !onTrial
    // The key asked for now; "" off the trial.
    readonly property string currentKey: onTrial ? keys[index] : ""

    signal practicingRequested(bool practicing)
    signal openSetup()

    function start() {
        index = 0
        hint = ""
        practicingRequested(true)
    }

    function handleKey(key, isRepeat) {
        if (index < 0 || index >= keys.length)
            return
        if (isRepeat) {
            hint = "松开按键，再轻按一次。"
        } else if (key === keys[index]) {
            hint = ""
            index += 1
        } else {
            hint = "再找找亮起来的 " + keys[index].toUpperCase() + " 键。"
        }
    }

    function handlePaste() {
        hint = "请在键盘上轻按提示的字母。"
    }

    function finish() {
        if (readyToLearn)
            practicingRequested(false)
        else
            openSetup()
    }

    objectName: "practiceWelcome"

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: root.kivoraPalette.canvasGradientTop }
            GradientStop { position: 1; color: root.kivoraPalette.canvasGradientBottom }
        }
    }

    // Return starts the trial from the intro.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: !root.practicing && root.visible
        onActivated: root.start()
    }

    // Takes the child's keys only while the trial card shows.
    Loader {
        active: root.onTrial
        sourceComponent: KeyCapture {
            objectName: "warmupKeyCapture"
            preserveCase: false
            homeKeySample: true
            letterGame: false
            onInput: function (key, isRepeat) { root.handleKey(key, isRepeat) }
            onPaste: root.handlePaste()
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
            id: column
            x: Math.max(32, (scroll.availableWidth - width) / 2)
            width: Math.min(scroll.availableWidth - 64, 980)
            spacing: 20

            Item { Layout.preferredHeight: 12 }

            Loader {
                Layout.fillWidth: true
                sourceComponent: root.practicing ? (root.onTrial ? trialCard : completionCard) : intro
            }

            Item { Layout.preferredHeight: 12 }
        }
    }

    Component {
        id: intro

        ColumnLayout {
            spacing: 20

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: hero.implicitHeight + 56
                radius: 22
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: root.kivoraPalette.heroGradient[0] }
                    GradientStop { position: 1; color: root.kivoraPalette.heroGradient[root.kivoraPalette.heroGradient.length - 1] }
                }

                RowLayout {
                    id: hero
                    anchors.fill: parent
                    anchors.margins: 28
                    spacing: 24

                    ColumnLayout {
                        spacing: 12
                        Layout.fillWidth: true

                        StorybookText {
                            text: "第一次练打字"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            font.pixelSize: 38
                            font.bold: true
                            color: root.kivoraPalette.inkPrimary
                        }
                        StorybookText {
                            Layout.fillWidth: true
                            text: "找到键盘上的 F 和 J，跟着小兔轻轻按四下。"
                            font.pixelSize: StorybookStyle.title3Size
                            color: root.kivoraPalette.inkSecondary
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        StorybookPrimaryButton {
                            objectName: "startTrialButton"
                            text: "开始试练"
                            Layout.minimumWidth: 112
                            Layout.minimumHeight: 26
                            onClicked: root.start()
                        }
                    }
                    ChildCompanionMascot {
                        pose: CompanionPose.hiking
                        size: 88
                    }
                }
            }

            GridLayout {
                Layout.fillWidth: true
                columns: width >= 280 + 310 + 16 ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16

                StorybookCard {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 280
                    Layout.alignment: Qt.AlignTop
                    accent: root.kivoraPalette.brandMint
                    padding: 18

                    ColumnLayout {
                        spacing: 12
                        StorybookSectionHeader {
                            Layout.fillWidth: true
                            title: "孩子可以学什么"
                            icon: "book.fill"
                            color: root.kivoraPalette.brandMint
                        }
                        Repeater {
                            model: [
                                { title: "找按键", detail: "练练十根手指怎么放" },
                                { title: "练打字", detail: "跟着短文打中文和英文" },
                                { title: "背单词", detail: "看图、听发音，再读一遍" },
                                { title: "选奖励", detail: "用攒下的心愿券换礼物" }
                            ]
                            RowLayout {
                                required property var modelData
                                required property int index
                                spacing: 8
                                LearningBadge {
                                    text: String(index + 1)
                                    color: root.kivoraPalette.brandGold
                                }
                                StorybookText {
                                    text: modelData.title
                                    font.bold: true
                                    color: root.kivoraPalette.inkPrimary
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                }
                                StorybookText {
                                    text: modelData.detail
                                    font.pixelSize: StorybookStyle.calloutSize
                                    color: root.kivoraPalette.inkSecondary
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                }
                            }
                        }
                    }
                }

                StorybookCard {
                    objectName: "parentStepsCard"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 310
                    Layout.alignment: Qt.AlignTop
                    accent: root.kivoraPalette.brandWarm
                    padding: 18

                    ColumnLayout {
                        spacing: 12
                        StorybookSectionHeader {
                            Layout.fillWidth: true
                            title: "家长两步开启正式学习"
                            icon: "sun.max.fill"
                            color: root.kivoraPalette.brandWarm
                        }
                        Repeater {
                            model: [
                                { title: "设置家长密码（PIN）", done: root.pinConfigured },
                                { title: "添加孩子的档案", done: root.readyToLearn }
                            ]
                            RowLayout {
                                required property var modelData
                                required property int index
                                objectName: "parentStep" + (index + 1)
                                Layout.fillWidth: true
                                spacing: 8
                                LearningBadge {
                                    text: String(index + 1)
                                    color: root.kivoraPalette.brandWarm
                                }
                                StorybookText {
                                    Layout.fillWidth: true
                                    text: modelData.title
                                    font.weight: Font.Medium
                                    color: root.kivoraPalette.inkPrimary
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                }
                                LearningBadge {
                                    objectName: "stepStatus"
                                    text: modelData.done ? "已完成" : "待完成"
                                    color: modelData.done ? root.kivoraPalette.brandMint : root.kivoraPalette.brandGold
                                }
                            }
                        }
                        StorybookText {
                            Layout.fillWidth: true
                            text: "在这台电脑上填好孩子的昵称就能开始。之后可以在家长管理中查看学习进度。"
                            font.pixelSize: StorybookStyle.calloutSize
                            color: root.kivoraPalette.inkSecondary
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        StorybookSecondaryButton {
                            objectName: "openSetupButton"
                            visible: !root.readyToLearn
                            text: "前往家长设置"
                            onClicked: root.openSetup()
                        }
                    }
                }
            }
        }
    }

    Component {
        id: trialCard

        StorybookCard {
            objectName: "trialCard"
            accent: root.kivoraPalette.brandPrimary
            padding: 18

            ColumnLayout {
                spacing: 14

                LearningBadge {
                    text: "热身试练"
                    icon: "hand.point.up.left.fill"
                    color: root.kivoraPalette.brandPrimary
                }
                StorybookText {
                    objectName: "trialInstruction"
                    text: root.currentKey === "f" ? "用左手食指按 F" : "用右手食指按 J"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font.pixelSize: StorybookStyle.largeTitleSize
                    font.bold: true
                    color: root.kivoraPalette.inkPrimary
                }
                RowLayout {
                    objectName: "trialProgress"
                    spacing: 10
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "第 " + (root.index + 1) + " 下，共四下"

                    Repeater {
                        model: root.keys
                        Rectangle {
                            required property string modelData
                            required property int index
                            readonly property bool current: index === root.index
                            objectName: "trialCell" + index
                            implicitWidth: 48
                            implicitHeight: 48
                            radius: 8
                            color: current ? root.kivoraPalette.brandPrimary : root.kivoraPalette.cardSubtle
                            Accessible.ignored: true

                            StorybookText {
                                anchors.centerIn: parent
                                text: modelData.toUpperCase()
                                font.family: "monospace"
                                font.pixelSize: 24
                                font.bold: true
                                color: parent.current ? "white" : root.kivoraPalette.inkPrimary
                            }
                            SymbolIcon {
                                objectName: "doneMark"
                                visible: index < root.index
                                anchors.right: parent.right
                                anchors.top: parent.top
                                anchors.margins: -4
                                name: "checkmark.circle.fill"
                                size: StorybookStyle.calloutSize + 2
                                color: "green"
                            }
                        }
                    }
                    StorybookText {
                        objectName: "trialProgressText"
                        text: "第 " + (root.index + 1) + " / " + root.keys.length + " 下"
                        color: root.kivoraPalette.inkSecondary
                        Accessible.ignored: true
                    }
                }
                StorybookText {
                    objectName: "trialHint"
                    Layout.fillWidth: true
                    text: root.hint !== "" ? root.hint : "摸到键帽上的小横杠，轻轻按一下。"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font.pixelSize: StorybookStyle.title3Size
                    color: root.kivoraPalette.inkPrimary
                    wrapMode: Text.Wrap
                }
                KeyboardGuide {
                    Layout.fillWidth: true
                    Layout.maximumWidth: 565
                    Layout.preferredHeight: Math.min(width, 565) * 72 / 155
                    target: root.currentKey
                    lastKey: root.index > 0 ? root.keys[root.index - 1] : ""
                    strokeNumber: root.index
                }
            }
        }
    }

    Component {
        id: completionCard

        StorybookCard {
            objectName: "completionCard"
            accent: root.kivoraPalette.brandMint
            padding: 18

            ColumnLayout {
                spacing: 12
                StorybookText {
                    text: "四下都按对了！"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font.pixelSize: StorybookStyle.largeTitleSize
                    font.bold: true
                    color: root.kivoraPalette.inkPrimary
                }
                StorybookText {
                    text: "你已经找到了两个食指的位置。"
                    font.pixelSize: StorybookStyle.title3Size
                    color: root.kivoraPalette.inkPrimary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                RowLayout {
                    spacing: 12
                    StorybookPrimaryButton {
                        objectName: "finishButton"
                        text: root.readyToLearn ? "开始正式练习" : "请家长开启正式练习"
                        onClicked: root.finish()
                    }
                    StorybookSecondaryButton {
                        objectName: "againButton"
                        text: "再练一次"
                        onClicked: root.start()
                    }
                }
            }
        }
    }
}
