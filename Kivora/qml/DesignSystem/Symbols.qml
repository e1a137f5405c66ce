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
        "ticket": "confirmation_number",
        "list.bullet.rectangle": "list_alt",
        "info.circle": "info",
        "lock.shield.fill": "admin_panel_settings",
        "arrow.uturn.backward": "undo",
        "person.crop.circle.badge.plus": "person_add",
        "lock.fill": "lock",
        "iphone": "smartphone",
        "delete.left": "backspace",
        "checkmark": "check",
        "speaker.wave.2.fill": "volume_up",
        "speaker.slash.fill": "volume_off",
        "stop.circle.fill": "stop_circle",
        "checkmark.circle.fill": "check_circle",
        "exclamationmark.triangle.fill": "warning",
        "globe": "public",
        "ticket.fill": "confirmation_number",
        "map.fill": "map",
        "map": "map",
        "chevron.right": "chevron_right",
        "book.pages.fill": "menu_book",
        "gift.fill": "card_giftcard",
        "house.and.flag.fill": "cottage",
        "character.textbox": "text_fields",
        "character.book.closed.fill": "translate",
        "sparkles": "auto_awesome",
        "film.stack": "video_library",
        "gamecontroller.fill": "sports_esports",
        "folder.fill": "folder",
        "person.2.fill": "people",
        "info.circle.fill": "info",
        "play.rectangle.fill": "smart_display",
        "heart": "favorite_border",
        "heart.fill": "favorite",
        "shippingbox.fill": "inventory_2",
        "doc.text": "description",
        "arrow.counterclockwise": "replay",
        "flag.checkered": "sports_score",
        "chevron.backward": "chevron_left",
        "chevron.forward": "chevron_right",
        "play.fill": "play_arrow",
        "book.fill": "menu_book",
        "star.fill": "star",
        "lock.shield": "admin_panel_settings",
        "hand.point.up.left.fill": "touch_app",
        "photo": "photo",
        "exclamationmark.circle": "error_outline",
        "house.fill": "home",
        "book.closed.fill": "book",
        "book": "menu_book",
        "arrow.clockwise": "refresh",
        "chevron.down": "expand_more",
        "lock": "lock_outline",
        "desktopcomputer": "computer",
        "list.bullet": "format_list_bulleted",
        "flag.fill": "flag",
        "speedometer": "speed",
        "checkmark.seal.fill": "verified",
        "circle": "radio_button_unchecked",
        "gearshape": "settings",
        "power": "power_settings_new",
        "key.fill": "vpn_key",
        "square.grid.3x3": "dialpad",
        "lock.open.fill": "lock_open",
        "arrow.left.arrow.right": "swap_horiz",
        "chart.xyaxis.line": "show_chart",
        "gift": "card_giftcard"
    })

    readonly property var names: Object.keys(ligatures)

    // The ligature for `name`, or "" when the table has no such symbol.
    function ligature(name) {
        return ligatures.hasOwnProperty(name) ? ligatures[name] : ""
    }
}
