// Changes the program's settings store in the background and ends at once, as its argument
// says: "return" from main with an application object, or "exit" without one. The caller
// then reads what reached the file (XDG_CONFIG_HOME names the folder).
// Exit status: 0 done, 64 misuse.
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>

namespace {

void changeTheCounter()
{
    for (int change = 0; change < 200; ++change)
        kivora::UserDefaults::standard().setInBackground(QStringLiteral("counter"), change);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 64;
    if (std::strcmp(argv[1], "exit") == 0) {
        changeTheCounter();
        std::exit(0);
    }
    if (std::strcmp(argv[1], "return") != 0)
        return 64;
    QCoreApplication application(argc, argv);
    changeTheCounter();
    return 0;
}
