import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kivora.DesignSystem

// A profile's avatar as a plain button, with "更换头像…" beside it when `showsLabel`;
// pressing it opens the avatar chooser for the same profile.
AbstractButton {
    id: root

    required property string profileID
    property real size: 44
    property bool showsLabel: false
    readonly property var kivoraPalette: EnvironmentValues.kivoraPalette

    objectName: "childAvatarButton"
    hoverEnabled: true
    padding: 0
    // Only in the active window: a window opened over the button (the settings) takes the
    // pointer without the button ever hearing that it left.
    StorybookToolTip {
        objectName: "avatarToolTip"
        visible: root.hovered && root.Window.active
        text: "更换头像"
    }
    Accessible.role: Accessible.Button
    Accessible.name: "更换头像"
    Accessible.description: avatar.avatarName

    ChildAvatarChooser {
        id: avatar
        profileID: root.profileID
    }

    contentItem: RowLayout {
        spacing: 8
        ChildAvatarView {
            Layout.preferredWidth: root.size
            Layout.preferredHeight: root.size
            avatar: avatar.avatar
        }
        StorybookText {
            visible: root.showsLabel
            text: "更换头像…"
            color: root.kivoraPalette.brandPrimary
        }
    }
    background: null

    onClicked: picker.open()

    ChildAvatarPicker {
        id: picker
        profileID: root.profileID
    }
}
