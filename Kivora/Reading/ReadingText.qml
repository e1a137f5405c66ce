import QtQuick
import Kivora.DesignSystem

// A text of the reading pages that a screen reader reads out.
StorybookText {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
