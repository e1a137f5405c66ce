import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// One trend chart of the study brief: a line with a point per visible day, the scale from
// 0 to `scaleMax`, and axis labels under the days named by `axisIndexes`.
ColumnLayout {
    id: root

    property string title
    property var days: []
    property string metric: "speed"
    property real scaleMax: 1
    property var axisIndexes: []
    property color lineColor: "steelblue"

    spacing: 6
    Layout.fillWidth: true

    StorybookText {
        text: root.title
        font.pixelSize: 12
        color: EnvironmentValues.kivoraPalette.inkSecondary
    }

    Canvas {
        id: chart
        objectName: root.metric + "Chart"
        Layout.fillWidth: true
        Layout.preferredHeight: 115
        Accessible.role: Accessible.Chart
        Accessible.name: root.title

        function xOf(index) {
            const n = root.days.length
            return n <= 1 ? width / 2 : 12 + index * (width - 24) / (n - 1)
        }
        function yOf(value) {
            const plot = height - 20
            return plot - Math.min(value / root.scaleMax, 1) * (plot - 6)
        }

        onPaint: {
            const context = getContext("2d")
            context.reset()
            context.strokeStyle = EnvironmentValues.kivoraPalette.cardBorder
            context.beginPath()
            context.moveTo(0, height - 20)
            context.lineTo(width, height - 20)
            context.stroke()
            context.strokeStyle = root.lineColor
            context.fillStyle = root.lineColor
            context.lineWidth = 2
            context.beginPath()
            for (let i = 0; i < root.days.length; ++i) {
                const y = yOf(root.days[i][root.metric])
                if (i === 0)
                    context.moveTo(xOf(i), y)
                else
                    context.lineTo(xOf(i), y)
            }
            context.stroke()
            for (let i = 0; i < root.days.length; ++i) {
                context.beginPath()
                context.arc(xOf(i), yOf(root.days[i][root.metric]), 3, 0, 2 * Math.PI)
                context.fill()
            }
        }

        onWidthChanged: requestPaint()
        Connections {
            target: root
            function onDaysChanged() { chart.requestPaint() }
            function onScaleMaxChanged() { chart.requestPaint() }
        }

        Repeater {
            model: root.axisIndexes
            StorybookText {
                required property int modelData
                text: root.days[modelData] ? root.days[modelData].axisLabel : ""
                font.pixelSize: 10
                color: EnvironmentValues.kivoraPalette.inkSecondary
                x: Math.max(0, Math.min(chart.xOf(modelData) - width / 2, chart.width - width))
                y: chart.height - 16
            }
        }
    }
}
