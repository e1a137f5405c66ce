import QtQuick
import Kivora.DesignSystem
import Kivora.LogicGames

// The upper block of the logic page's side panel: how to play the current level's puzzle,
// how far the child has come and, for animal seats and mirror light, the button that tests
// the solution. Its moves go through the page's `play`.
Column {
    id: root

    property var kivoraPalette: EnvironmentValues.kivoraPalette
    property logicRound round
    property var play: function (move) {}

    readonly property color green: Qt.rgba(0.20, 0.66, 0.33, 1)

    spacing: 12

    LogicStatusPanelModel {
        id: status
        round: root.round
    }

    // Animal seats.
    StorybookText {
        visible: root.round.kind === LogicGameKinds.Seating
        text: "座位线索"
        font.pixelSize: StorybookStyle.headlineSize
        font.bold: true
        color: root.kivoraPalette.inkPrimary
    }
    Repeater {
        model: root.round.kind === LogicGameKinds.Seating ? status.clueRows : []

        Row {
            id: clueRow
            required property var modelData
            required property int index
            objectName: "clueRow" + index
            width: root.width
            spacing: 6

            SymbolIcon {
                visible: clueRow.modelData.checked
                name: clueRow.modelData.holds ? "checkmark.circle.fill" : "exclamationmark.circle.fill"
                size: StorybookStyle.calloutSize + 3
                color: clueRow.modelData.holds ? root.green : "orange"
                Accessible.role: Accessible.StaticText
                Accessible.name: clueRow.modelData.holds ? "符合" : "需要调整"
            }
            StorybookText {
                visible: !clueRow.modelData.checked
                text: clueRow.modelData.number
                font.pixelSize: StorybookStyle.calloutSize
                color: root.kivoraPalette.inkSecondary
            }
            StorybookText {
                width: clueRow.width - 24
                text: clueRow.modelData.sentence
                font.pixelSize: StorybookStyle.calloutSize
                color: root.kivoraPalette.inkPrimary
                wrapMode: Text.Wrap
            }
        }
    }
    Row {
        visible: root.round.kind === LogicGameKinds.Seating && root.round.won
        spacing: 6
        SymbolIcon { name: "checkmark.seal.fill"; size: 17; color: root.green }
        StorybookText {
            objectName: "seatsSolvedLabel"
            text: "每只动物都坐对了！"
            font.pixelSize: StorybookStyle.bodySize
            font.bold: true
            color: root.green
        }
    }
    StorybookPrimaryButton {
        objectName: "checkSeatsButton"
        visible: root.round.kind === LogicGameKinds.Seating && !root.round.won
        text: "检查座位"
        enabled: status.canCheckSeats
        onClicked: root.play(LogicMoves.checkSeats())
    }

    // Mirror light.
    StorybookText {
        visible: root.round.kind === LogicGameKinds.Mirrors
        width: root.width
        text: "点镜子转向，再开灯，让光线照到所有星星。"
        font.pixelSize: StorybookStyle.calloutSize
        color: root.kivoraPalette.inkPrimary
        wrapMode: Text.Wrap
    }
    Row {
        objectName: "splitterHint"
        visible: root.round.kind === LogicGameKinds.Mirrors && status.showsSplitterHint
        width: root.width
        spacing: 6
        SymbolIcon { name: "arrow.triangle.branch"; size: 15; color: root.kivoraPalette.inkPrimary }
        StorybookText {
            width: parent.width - 21
            text: "紫色分光镜会让光线同时直行和转弯。"
            font.pixelSize: StorybookStyle.calloutSize
            color: root.kivoraPalette.inkPrimary
            wrapMode: Text.Wrap
        }
    }
    StorybookText {
        objectName: "litStarsText"
        visible: root.round.kind === LogicGameKinds.Mirrors && status.lightOn
        text: status.litStarsText
        font.pixelSize: StorybookStyle.headlineSize
        font.bold: true
        color: root.kivoraPalette.inkPrimary
    }
    StorybookText {
        objectName: "beamHint"
        visible: root.round.kind === LogicGameKinds.Mirrors && status.lightOn && !root.round.won
        width: root.width
        text: "沿着光路看看，哪一面镜子需要转向？"
        font.pixelSize: StorybookStyle.calloutSize
        color: root.kivoraPalette.inkSecondary
        wrapMode: Text.Wrap
    }
    StorybookPrimaryButton {
        id: lightButton
        objectName: "lightButton"
        visible: root.round.kind === LogicGameKinds.Mirrors && !root.round.won
        text: "开灯"
        enabled: !status.lightOn
        onClicked: root.play(LogicMoves.light())
        contentItem: SymbolButtonContent {
            symbol: "lightbulb.fill"
            text: lightButton.text
            font: lightButton.font
            color: lightButton.textColor
        }
    }

    // Fruit code.
    StorybookText {
        objectName: "codeTitle"
        visible: root.round.kind === LogicGameKinds.CodeBreaker
        text: status.codeTitle
        font.pixelSize: StorybookStyle.headlineSize
        font.bold: true
        color: root.kivoraPalette.inkPrimary
    }
    StorybookText {
        visible: root.round.kind === LogicGameKinds.CodeBreaker
        width: root.width
        text: status.codeRule
        font.pixelSize: StorybookStyle.calloutSize
        color: root.kivoraPalette.inkPrimary
        wrapMode: Text.Wrap
    }
    StorybookText {
        visible: root.round.kind === LogicGameKinds.CodeBreaker
        width: root.width
        text: "「位置对」表示水果和位置都对。「仅水果对」表示水果正确，但放错了位置。"
        font.pixelSize: StorybookStyle.calloutSize
        color: root.kivoraPalette.inkSecondary
        wrapMode: Text.Wrap
    }
    StorybookText {
        objectName: "attemptsLeftText"
        visible: root.round.kind === LogicGameKinds.CodeBreaker && status.attemptsLeftText !== ""
        text: status.attemptsLeftText
        font.pixelSize: StorybookStyle.headlineSize
        font.bold: true
        color: root.kivoraPalette.inkPrimary
    }

    // Nonogram.
    Repeater {
        model: root.round.kind === LogicGameKinds.Nonogram ? [
            { text: "读懂行列提示", headline: true, secondary: false },
            { text: "左边的数字从左往右读，上方的数字从上往下读。每个数字表示一段连续填色的格数。", headline: false, secondary: false },
            { text: "例如「2 1」表示先填两格，至少空一格，再填一格。「0」表示整行或整列留空。", headline: false, secondary: false },
            { text: "选择填格或标叉，点一下或沿行列拖动。再点同样的记号即可擦除。填出图案即通关。", headline: false, secondary: true }
        ] : []

        StorybookText {
            required property var modelData
            width: root.width
            text: modelData.text
            font.pixelSize: modelData.headline ? StorybookStyle.headlineSize : StorybookStyle.calloutSize
            font.bold: modelData.headline
            color: modelData.secondary ? root.kivoraPalette.inkSecondary : root.kivoraPalette.inkPrimary
            wrapMode: Text.Wrap
        }
    }
}
