import QtQuick
import Kivora.DesignSystem

// The tag filter of the library's own videos: every video, one of the library's tags (in the
// library's order), or the untagged ones. The filter is the caller's: a pick, and the fall-back
// of a filter on a tag the library no longer has to every video, come as `picked`.
MenuPicker {
    id: root

    // The library's tags in order: [{ id, name }].
    property var tags: []
    // { kind: "all" | "untagged" | "tag", id }.
    property var filter: ({ kind: "all" })

    signal picked(var filter)

    readonly property var choices: [{ text: "全部视频", kind: "all", id: "" }]
        .concat(tags.map(tag => ({ text: tag.name, kind: "tag", id: tag.id })))
        .concat([{ text: "无标签", kind: "untagged", id: "" }])

    function indexOfFilter() {
        for (let index = 0; index < choices.length; ++index) {
            const choice = choices[index]
            if (choice.kind === filter.kind && (choice.kind !== "tag" || choice.id === filter.id))
                return index
        }
        return 0
    }
    function follow() {
        if (filter.kind === "tag" && !tags.some(tag => tag.id === filter.id)) {
            picked({ kind: "all" })
            return
        }
        currentIndex = indexOfFilter()
    }

    Accessible.name: "标签"
    model: choices.map(choice => choice.text)
    onActivated: index => {
        const choice = choices[index]
        picked(choice.kind === "tag" ? { kind: "tag", id: choice.id } : { kind: choice.kind })
    }
    onTagsChanged: follow()
    onFilterChanged: follow()
    onModelChanged: currentIndex = indexOfFilter()
    Component.onCompleted: follow()
}
