// The save cluster's format chooser. "saveFormat" is the window's chosen format, shared by the
// widget that embeds this view; its order of formats is the widget's.
import QtQuick
import QtQuick.Controls

Tumbler {
    id: tumbler
    readonly property var formats: ["SVG", "PNG", "JPG"]
    model: formats
    visibleItemCount: 3
    wrap: true
    background: Rectangle { color: "#EDEDED"; border.color: "#8A8A8A"; border.width: 1 }

    delegate: Text {
        required property var modelData
        required property int index
        readonly property bool centred: Math.abs(Tumbler.displacement) < 0.5
        text: modelData
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: centred ? "#1A1A1A" : "#8A8A8A"
        font.bold: centred
        font.pointSize: centred ? 11 : 8
        opacity: 1.0 - Math.abs(Tumbler.displacement) / (tumbler.visibleItemCount / 2 + 0.5)
    }

    // One wheel event moves one place, as in the label fallback: away from the user goes back.
    WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => {
            if (event.angleDelta.y === 0) return
            const step = event.angleDelta.y > 0 ? -1 : 1
            tumbler.currentIndex = (tumbler.currentIndex + step + tumbler.count) % tumbler.count
        }
    }

    // The index moves while the model is set up; only the user's turns are choices.
    property bool started: false
    Component.onCompleted: {
        currentIndex = Math.max(0, formats.indexOf(saveFormat.format))
        started = true
    }
    onCurrentIndexChanged: if (started && currentIndex >= 0) saveFormat.format = formats[currentIndex]
}
