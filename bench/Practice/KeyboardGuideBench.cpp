// Key-to-frame latency and CPU per key of a practice round (the practice page with its
// keyboard guide over a real round of a real model and training database), beside two
// minimal windows measured the same way in the same run: one that only shows the key, and
// one that also plays a motion as long as the guide's stroke. A last round with the guide
// still (as under reduce motion) measures what the rest of the page costs a key. Keys are
// real X key presses (XTest) that reach the window through the X server, as a child's do.
// Run under Xvfb.

#include "bench/Practice/KeyToFrameScenes.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_TypingPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_PracticePlugin)

using namespace kivora;
using namespace kivora::bench;

int main(int argc, char *argv[])
{
    return runKeyToFrameBench(argc, argv, [](QQmlEngine &engine, test::XKeyInjector &keyboard, const QString &folder) {
        return measureMinimalWindow(engine, keyboard, false) && measureMinimalWindow(engine, keyboard, true)
            && measurePracticeRound(engine, keyboard, folder) && measurePracticeRound(engine, keyboard, folder, false);
    });
}
