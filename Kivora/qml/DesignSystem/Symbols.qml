pragma Singleton
import QtQuick

// The one table from system symbol names (as the pages name them) to ligatures of the
// Material Icons font, which SymbolIcon draws. Every name a view uses must be listed here.
QtObject {
    // The icon font the program carries among its resources (DesignSystemFonts loads it).
    readonly property string fontFamily: "Material Icons"

    readonly property var ligatures: ({
        "sun.max.fill": "wb_sunny",
        "keyboard": "keyboard",
        "leaf.fill": "eco",
        "moon.stars.fill": "nights_stay",
        "arrow.down.circle.fill": "download_for_offline",
        "hand.raised.fill": "front_hand",
        "speaker.wave.2.fill": "volume_up",
        "speaker.slash.fill": "volume_off",
        "stop.circle.fill": "stop_circle",
        "checkmark.circle.fill": "check_circle",
        "exclamationmark.triangle.fill": "warning",
        "globe": "public",
        "doc.text": "description",
        "arrow.counterclockwise": "replay",
        "flag.checkered": "sports_score",
        "chevron.backward": "chevron_left",
        "chevron.forward": "chevron_right",
        "house.fill": "home",
        "book.closed.fill": "book",
        "lock.fill": "lock",
        "lock": "lock_outline",
        "lock.shield.fill": "admin_panel_settings",
        "desktopcomputer": "computer",
        "character.textbox": "text_fields",
        "character.book.closed.fill": "menu_book",
        "sparkles": "auto_awesome",
        "ticket.fill": "confirmation_number",
        "film.stack": "video_library",
        "gamecontroller.fill": "sports_esports",
        "folder.fill": "folder",
        "map.fill": "map",
        "person.2.fill": "people",
        "list.bullet": "format_list_bulleted",
        "flag.fill": "flag",
        "speedometer": "speed",
        "checkmark.seal.fill": "verified",
        "circle": "radio_button_unchecked"
    })

    readonly property var names: Object.keys(ligatures)

    // The ligature for `name`, or "" when the table has no such symbol.
    function ligature(name) {
        return ligatures.hasOwnProperty(name) ? ligatures[name] : ""
    }
}
