import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// The old computer on the left, the new one on the right and a folder travelling along a
// dashed track between them; the folder's place follows `fraction` (absent: the middle).
RowLayout {
    id: root

    // Transferred share 0…1; undefined while nothing is known.
    property var fraction: undefined
    property bool finished: false
    property bool reduceMotion: EnvironmentValues.reduceMotion
    property color amber: Qt.rgba(1.0, 0.78, 0.5, 1)
    property color mint: Qt.rgba(0.57, 0.9, 0.81, 1)

    readonly property bool known: fraction !== undefined && fraction !== null
    readonly property real trackWidth: known ? 166 : 94
    readonly property real folderX: trackWidth * (known ? fraction : 0.5)

    spacing: 0
    Layout.maximumWidth: 510
    Accessible.role: Accessible.Graphic
    Accessible.name: "资料从旧电脑发送到新电脑"

    component MacColumn: ColumnLayout {
        id: column
        property color tint
        property bool isNew: false
        property string caption
        spacing: 5
        Layout.fillWidth: true
        Accessible.ignored: true

        Canvas {
            id: drawing
            Layout.fillWidth: true
            Layout.preferredHeight: 78
            onWidthChanged: requestPaint()
            onPaint: {
                const c = getContext("2d")
                c.reset()
                const L = (width - 94) / 2
                const C = L + 47
                const t = column.tint
                c.fillStyle = Qt.rgba(t.r, t.g, t.b, 0.95)
                c.beginPath(); c.roundedRect(L, 5, 94, 59, 5, 5); c.fill()
                c.save()
                c.beginPath(); c.roundedRect(L + 3, 8, 88, 53, 3, 3); c.clip()
                const screen = c.createLinearGradient(L + 3, 8, L + 91, 61)
                screen.addColorStop(0, t)
                screen.addColorStop(1, Qt.rgba(t.r, t.g, t.b, 0.42))
                c.fillStyle = screen
                c.fillRect(L + 3, 8, 88, 53)
                c.fillStyle = Qt.rgba(1, 1, 1, 0.78)
                c.beginPath(); c.ellipse(L + 91 - 26, 14, 12, 12); c.fill()
                c.fillStyle = Qt.rgba(0, 0, 0, 0.18)
                c.beginPath()
                c.moveTo(L + 3, 61 - 9)
                c.quadraticCurveTo(L + 3 + 18, 24, L + 47, 35)
                c.quadraticCurveTo(L + 91 - 17, 47, L + 91, 41)
                c.lineTo(L + 91, 61); c.lineTo(L + 3, 61)
                c.closePath(); c.fill()
                c.restore()
                if (!column.isNew) {
                    c.fillStyle = Qt.rgba(t.r, t.g, t.b, 0.8)
                    c.fillRect(C - 5, 64, 10, 7)
                    c.fillStyle = t
                    c.beginPath(); c.roundedRect(C - 19, 71, 38, 4, 2, 2); c.fill()
                } else {
                    c.fillStyle = t
                    c.beginPath(); c.roundedRect(C - 56, 65, 112, 4, 2, 2); c.fill()
                }
            }
        }
        StorybookText {
            Layout.alignment: Qt.AlignHCenter
            text: column.caption
            color: "white"
            font.pixelSize: StorybookStyle.headlineSize
            font.weight: Font.DemiBold
        }
    }

    MacColumn {
        tint: root.amber
        caption: "旧电脑 · 发送"
    }

    Item {
        id: track
        Layout.preferredWidth: root.trackWidth
        Layout.preferredHeight: 38
        Layout.topMargin: 16
        Layout.alignment: Qt.AlignTop
        Accessible.ignored: true
        Behavior on Layout.preferredWidth {
            enabled: !root.reduceMotion
            NumberAnimation { duration: 200 }
        }

        Canvas {
            anchors.fill: parent
            onWidthChanged: requestPaint()
            onPaint: {
                const c = getContext("2d")
                c.reset()
                c.strokeStyle = Qt.rgba(1, 1, 1, 0.56)
                c.lineWidth = 2
                c.lineCap = "round"
                c.setLineDash([2, 5])
                c.beginPath(); c.moveTo(0, 19); c.lineTo(width, 19); c.stroke()
            }
        }
        Rectangle {
            visible: root.known
            width: root.known ? root.trackWidth * root.fraction : 0
            height: 3
            radius: 1.5
            y: 17.5
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: root.amber }
                GradientStop { position: 1; color: root.mint }
            }
            Behavior on width {
                enabled: !root.reduceMotion
                NumberAnimation { duration: 200 }
            }
        }
        SymbolIcon {
            name: "chevron.right"
            size: 12
            color: root.mint
            x: root.trackWidth - 5
            anchors.verticalCenter: parent.verticalCenter
        }
        Rectangle {
            objectName: "migrationFolder"
            width: 36
            height: 36
            radius: 18
            color: Qt.rgba(0.2, 0.3, 0.4, 1)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.28)
            x: root.folderX - 18
            anchors.verticalCenter: parent.verticalCenter
            Behavior on x {
                enabled: !root.reduceMotion
                NumberAnimation { duration: 200 }
            }
            SymbolIcon {
                anchors.centerIn: parent
                name: root.finished ? "checkmark" : "folder.fill"
                size: 18
                color: root.finished ? root.mint : root.amber
            }
        }
    }

    MacColumn {
        tint: root.mint
        isNew: true
        caption: "新电脑 · 接收"
    }
}
