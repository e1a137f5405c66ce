import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem
import Kivora.Reading

// The catalogue of the selected language: progress and ticket rules, the Chinese practice
// mode, the library with quick start and filters or the shelf with one card per kind, and
// the grid of works.
ColumnLayout {
    id: root

    required property ReadingPageModel page
    property color accent
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette
    readonly property var catalog: page.catalog
    readonly property var quickStart: catalog.quickStart ?? ({})

    spacing: 16

    // Reading progress.
    StorybookCard {
        Layout.fillWidth: true
        accent: root.accent
        ColumnLayout {
            width: parent.width
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                ReadingText {
                    objectName: "progressLine"
                    text: root.catalog.progressLine ?? ""
                    font.pixelSize: StorybookStyle.title3Size
                    font.bold: true
                    color: root.kivoraPalette.inkPrimary
                }
                Item { Layout.fillWidth: true }
                LearningBadge {
                    objectName: "starsBadge"
                    text: root.catalog.starsLine ?? ""
                    icon: "ticket.fill"
                    color: root.kivoraPalette.brandWarm
                }
            }
            StorybookProgressBar {
                Layout.fillWidth: true
                value: root.catalog.finishedCount ?? 0
                total: root.catalog.total ?? 1
                tint: root.accent
                Accessible.name: "阅读进度"
            }
            ReadingText {
                Layout.fillWidth: true
                text: root.catalog.rulesLine ?? ""
                font.pixelSize: StorybookStyle.calloutSize
                color: root.kivoraPalette.inkSecondary
                wrapMode: Text.Wrap
            }
        }
    }

    ChineseModeCard {
        visible: root.page.chinese
        Layout.fillWidth: true
        page: root.page
        card: root.catalog.modeCard ?? ({})
    }

    StorybookSegmentedPicker {
        Accessible.name: "浏览"
        options: [false, true]
        title: option => option ? (root.catalog.shelfTitle ?? "") : (root.catalog.libraryTitle ?? "")
        selection: root.page.shelfOnly
        accent: root.accent
        onActivated: option => root.page.shelfOnly = option
    }

    // Quick start (library only).
    ColumnLayout {
        visible: !root.page.shelfOnly && (root.quickStart.continueWork !== undefined
                                           || root.quickStart.recommendedWork !== undefined)
        Layout.fillWidth: true
        spacing: 10
        ReadingText {
            text: "快捷开始"
            font.pixelSize: StorybookStyle.title3Size
            font.bold: true
            color: root.kivoraPalette.inkPrimary
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            QuickStartCard {
                visible: root.quickStart.continueWork !== undefined
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                caption: root.quickStart.continueTitle ?? ""
                workTitle: root.quickStart.continueWork ?? ""
                symbol: "bookmark.fill"
                accent: root.accent
                onClicked: root.page.continueSession()
            }
            QuickStartCard {
                visible: root.quickStart.recommendedWork !== undefined
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                caption: "为你推荐"
                workTitle: root.quickStart.recommendedWork ?? ""
                symbol: "sparkles"
                accent: root.kivoraPalette.brandWarm
                onClicked: root.page.startRecommended()
            }
        }
    }

    // Filters (library only).
    RowLayout {
        visible: !root.page.shelfOnly
        spacing: 8
        MenuPicker {
            Accessible.name: "年级"
            font.pixelSize: StorybookStyle.calloutSize
            textRole: "title"
            valueRole: "value"
            model: [{ title: "全部年级", value: 0 }].concat([1, 2, 3, 4, 5, 6].map(n => ({ title: n + " 年级", value: n })))
            currentIndex: model.findIndex(option => option.value === root.page.grade)
            onActivated: root.page.grade = currentValue
        }
        MenuPicker {
            Accessible.name: "学期"
            font.pixelSize: StorybookStyle.calloutSize
            textRole: "title"
            valueRole: "value"
            model: [{ title: "上下册", value: 0 }, { title: "上册", value: 1 }, { title: "下册", value: 2 }]
            currentIndex: model.findIndex(option => option.value === root.page.term)
            onActivated: root.page.term = currentValue
        }
        MenuPicker {
            Accessible.name: "类别"
            font.pixelSize: StorybookStyle.calloutSize
            textRole: "title"
            valueRole: "value"
            model: root.catalog.kindOptions ?? []
            currentIndex: model.findIndex(option => option.value === root.page.category)
            onActivated: root.page.category = currentValue
        }
        StorybookCompactButton {
            visible: root.catalog.showReset ?? false
            text: "重置筛选"
            onClicked: root.page.resetFilters()
        }
    }

    // Kind shelf (shelf only).
    GridLayout {
        visible: root.page.shelfOnly
        Layout.fillWidth: true
        columns: 2
        columnSpacing: 12
        rowSpacing: 12
        Repeater {
            model: root.page.shelfOnly ? (root.catalog.kindShelf ?? []) : []
            StorybookCard {
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                accent: root.accent
                ColumnLayout {
                    width: parent.width
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        ReadingText {
                            text: modelData.title
                            font.pixelSize: StorybookStyle.subheadlineSize
                            font.bold: true
                            color: root.kivoraPalette.inkPrimary
                        }
                        Item { Layout.fillWidth: true }
                        ReadingText {
                            text: modelData.line
                            font.pixelSize: StorybookStyle.calloutSize
                            color: root.kivoraPalette.inkSecondary
                        }
                    }
                    StorybookProgressBar {
                        Layout.fillWidth: true
                        value: modelData.finished
                        total: modelData.total
                        tint: root.accent
                        Accessible.name: modelData.title + "阅读进度"
                    }
                }
            }
        }
    }

    ReadingText {
        visible: text !== ""
        Layout.fillWidth: true
        text: root.catalog.emptyLine ?? ""
        font.pixelSize: StorybookStyle.calloutSize
        color: root.kivoraPalette.inkSecondary
        wrapMode: Text.Wrap
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 2
        columnSpacing: 12
        rowSpacing: 12
        Repeater {
            model: root.page.gridWorks
            WorkCard {
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                work: modelData
                accent: root.accent
                onClicked: root.page.openWorkCard(modelData.id)
            }
        }
    }
}
