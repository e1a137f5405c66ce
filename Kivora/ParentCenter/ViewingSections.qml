import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.ParentCenter

// The first four sections of the gift page: the daily free-video time with today's use,
// the price and limits of reward viewing, the family viewing period, and the allowed sites
// with the form of a new one.
ColumnLayout {
    id: root

    required property RewardCatalogEditor editor
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property var usage: editor.usageRows

    spacing: 8

    function clockText(minuteOfDay) {
        const hours = Math.floor(minuteOfDay / 60)
        const minutes = minuteOfDay % 60
        return (hours < 10 ? "0" : "") + hours + ":" + (minutes < 10 ? "0" : "") + minutes
    }

    CatalogSectionTitle { text: "免费视频" }
    ParentStepper {
        Layout.fillWidth: true
        name: "每日免费时长"
        label: "每日免费时长 " + value + " 分钟"
        value: root.editor.freeVideoMinutes
        to: 1440
        onStepped: next => root.editor.freeVideoMinutes = next
    }
    GridLayout {
        visible: root.usage.shown
        columns: 2
        columnSpacing: 16
        rowSpacing: 6
        Repeater {
            model: [
                { label: "今日已看", value: root.usage.watched || "" },
                { label: "今日剩余", value: root.usage.remaining || "" },
                { label: "保存后剩余", value: root.usage.afterSave || "" }
            ]
            delegate: StorybookText {
                required property var modelData
                visible: modelData.value !== ""
                text: modelData.label + " " + modelData.value
                color: root.kivoraPalette.inkPrimary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    StorybookText {
        visible: !root.usage.shown
        text: "暂未读取到今日观看用量"
        font.pixelSize: StorybookStyle.subheadlineSize
        color: root.kivoraPalette.inkSecondary
    }
    StorybookText {
        text: "所有免费视频共用，按家庭时区每天零点恢复。"
        font.pixelSize: StorybookStyle.subheadlineSize
        color: root.kivoraPalette.inkSecondary
    }

    CatalogSectionTitle { text: "奖励观看时长" }
    ParentStepper {
        Layout.fillWidth: true
        name: "每分钟心愿券"
        label: "每分钟 " + value + " 张心愿券"
        value: root.editor.starPrice
        from: 1
        to: 1000
        onStepped: next => root.editor.starPrice = next
    }
    ParentStepper {
        Layout.fillWidth: true
        name: "工作日上限"
        label: "工作日上限 " + value + " 分钟"
        value: root.editor.weekdayMinutes
        to: 1440
        onStepped: next => root.editor.weekdayMinutes = next
    }
    ParentStepper {
        Layout.fillWidth: true
        name: "周末上限"
        label: "周末上限 " + value + " 分钟"
        value: root.editor.weekendMinutes
        to: 1440
        onStepped: next => root.editor.weekendMinutes = next
    }
    ParentStepper {
        Layout.fillWidth: true
        name: "最多储存"
        label: "最多储存 " + value + " 分钟"
        value: root.editor.bankMinutes
        from: 1
        to: 120
        onStepped: next => root.editor.bankMinutes = next
    }

    CatalogSectionTitle { text: "家庭观看时段" }
    Repeater {
        model: [ { name: "允许开始", field: "opens" }, { name: "允许结束", field: "closes" } ]
        delegate: ColumnLayout {
            id: period
            required property var modelData
            readonly property int minuteOfDay: root.editor[modelData.field]
            Layout.fillWidth: true
            StorybookText {
                text: period.modelData.name + "  " + root.clockText(period.minuteOfDay)
                color: root.kivoraPalette.inkPrimary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            ParentStepper {
                Layout.fillWidth: true
                name: period.modelData.name + " 小时"
                label: "时"
                value: Math.floor(period.minuteOfDay / 60)
                to: 23
                onStepped: next => root.editor[period.modelData.field] = next * 60 + period.minuteOfDay % 60
            }
            ParentStepper {
                Layout.fillWidth: true
                name: period.modelData.name + " 分钟"
                label: "分"
                value: period.minuteOfDay % 60
                to: 59
                onStepped: next => root.editor[period.modelData.field]
                           = Math.floor(period.minuteOfDay / 60) * 60 + next
            }
        }
    }

    CatalogSectionTitle { text: "允许观看的网站" }
    Repeater {
        model: root.editor.sites
        delegate: RowLayout {
            id: site
            required property var modelData
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                StorybookText {
                    text: site.modelData.name
                    textFormat: Text.PlainText
                    color: root.kivoraPalette.inkPrimary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                StorybookText {
                    Layout.fillWidth: true
                    text: site.modelData.url
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    font.pixelSize: StorybookStyle.subheadlineSize
                    color: root.kivoraPalette.inkSecondary
                }
            }
            StorybookSecondaryButton {
                text: "移除"
                Accessible.name: "移除 " + site.modelData.name
                onClicked: root.editor.removeSite(site.modelData.id)
            }
        }
    }
    StorybookTextField {
        Layout.fillWidth: true
        placeholderText: "网站名称"
        Accessible.name: "网站名称"
        text: root.editor.siteName
        onTextChanged: root.editor.siteName = text
    }
    StorybookTextField {
        Layout.fillWidth: true
        placeholderText: "HTTPS 网址"
        Accessible.name: "HTTPS 网址"
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
        text: root.editor.address
        onTextChanged: root.editor.address = text
    }
    StorybookCompactButton {
        id: moreToggle
        text: "限定路径或添加站内域名"
        checkable: true
    }
    StorybookTextField {
        visible: moreToggle.checked
        Layout.fillWidth: true
        placeholderText: "允许的路径前缀（可选）"
        Accessible.name: "允许的路径前缀（可选）"
        text: root.editor.pathPrefix
        onTextChanged: root.editor.pathPrefix = text
    }
    StorybookTextField {
        visible: moreToggle.checked
        Layout.fillWidth: true
        placeholderText: "额外允许的域名，用逗号分隔"
        Accessible.name: "额外允许的域名，用逗号分隔"
        text: root.editor.extraHosts
        onTextChanged: root.editor.extraHosts = text
    }
    StorybookSecondaryButton {
        text: "加入网站"
        enabled: root.editor.canAddSite
        onClicked: root.editor.addSite()
    }
}
