import QtQuick
import QtQuick.Layouts
import Kivora.DesignSystem

// The two pickers of the log's filter as menus: "日志分类", then, once a category is
// chosen, "模块" within it. `pickers` is the ActivityFilterPickers model they edit.
RowLayout {
    id: root

    required property var pickers
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    spacing: 10

    StorybookText {
        text: root.pickers.categoryPickerTitle
        color: root.kivoraPalette.inkPrimary
    }
    MenuPicker {
        objectName: "categoryPicker"
        Accessible.name: root.pickers.categoryPickerTitle
        model: root.pickers.categoryLabels
        currentIndex: root.pickers.categoryIndex
        onActivated: index => root.pickers.categoryIndex = index
    }
    StorybookText {
        visible: root.pickers.showsModulePicker
        text: root.pickers.modulePickerTitle
        color: root.kivoraPalette.inkPrimary
    }
    MenuPicker {
        objectName: "modulePicker"
        Accessible.name: root.pickers.modulePickerTitle
        visible: root.pickers.showsModulePicker
        model: root.pickers.moduleLabels
        currentIndex: root.pickers.moduleIndex
        onActivated: index => root.pickers.moduleIndex = index
    }
}
