import QtQuick
import Kivora.DesignSystem
import Kivora.ChildVideoLibrary

// The tag filter of the library's own videos: every video, one of the library's tags (in the
// library's order), or the untagged ones. The filter is the caller's: a pick, and the fall-back
// of a filter on a tag the library no longer has to every video, come as `picked`.
MenuPicker {
    id: root

    // The library's tags in order: [{ id, name }].
    property var tags: []
    // { kind: "all" | "untagged" | "tag", id }, read by `VideoTagFilterKind.of`.
    property var filter: VideoTagFilterKind.mapOf(VideoTagFilterKind.All)

    signal picked(var filter)

    readonly property var choices: [{ text: "全部视频", kind: VideoTagFilterKind.All, id: "" }]
        .concat(tags.map(tag => ({ text: tag.name, kind: VideoTagFilterKind.Tag, id: tag.id })))
        .concat([{ text: "无标签", kind: VideoTagFilterKind.Untagged, id: "" }])

    function indexOfFilter() {
        const kind = VideoTagFilterKind.of(filter)
        for (let index = 0; index < choices.length; ++index) {
            const choice = choices[index]
            if (choice.kind === kind && (kind !== VideoTagFilterKind.Tag || choice.id === filter.id))
                return index
        }
        return 0
    }
    function follow() {
        if (VideoTagFilterKind.of(filter) === VideoTagFilterKind.Tag && !tags.some(tag => tag.id === filter.id)) {
            picked(VideoTagFilterKind.mapOf(VideoTagFilterKind.All))
            return
        }
        currentIndex = indexOfFilter()
    }

    Accessible.name: "标签"
    model: choices.map(choice => choice.text)
    onActivated: index => {
        const choice = choices[index]
        const chosen = VideoTagFilterKind.mapOf(choice.kind)
        if (choice.kind === VideoTagFilterKind.Tag)
            chosen.id = choice.id
        picked(chosen)
    }
    onTagsChanged: follow()
    onFilterChanged: follow()
    onModelChanged: currentIndex = indexOfFilter()
    Component.onCompleted: follow()
}
