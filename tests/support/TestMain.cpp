// Shared main of the test executables. Each executable holds the test areas of one module;
// "--area <name>" runs the QtTest classes of that area only (as ctest does, one test per
// area), without it every class runs. The other arguments go to QtTest. Fails when any
// class failed, and when the area asked for is unknown or registers no class.
#include "tests/support/AppendOnlyFlags.h"
#include "tests/support/TestAreas.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kivora::test {

std::vector<RegisteredTest> &registeredTests()
{
    static std::vector<RegisteredTest> tests;
    return tests;
}

namespace {

bool areaHasFile(const TestArea &area, const char *file)
{
    // __FILE__ may be absolute or relative (compiler cache), so areas compare file names;
    // tests/CMakeLists.txt keeps them unique within an executable.
    const QString name = QFileInfo(QString::fromUtf8(file)).fileName();
    return std::any_of(area.files.begin(), area.files.end(),
                       [&name](const char *areaFile) { return name == QLatin1String(areaFile); });
}

// Removes "--area <name>" from the arguments; returns the name, or nullptr without one.
const char *takeAreaArgument(int &argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--area") != 0)
            continue;
        const char *area = argv[i + 1];
        std::copy(argv + i + 2, argv + argc + 1, argv + i);
        argc -= 2;
        return area;
    }
    return nullptr;
}

// The test's runtime folder (XDG_RUNTIME_DIR, in its home) must exist and be private before
// Qt looks for it; otherwise Qt falls back to a shared folder in /tmp that outlives the test.
void makeRuntimeFolder()
{
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

} // namespace kivora::test

int main(int argc, char *argv[])
{
    using namespace kivora::test;
    const char *areaName = takeAreaArgument(argc, argv);
    std::vector<const TestArea *> areas;
    for (const TestArea &area : testAreas()) {
        if (areaName == nullptr || std::strcmp(area.name, areaName) == 0)
            areas.push_back(&area);
    }
    if (areas.empty()) {
        std::fprintf(stderr, "No test area named %s in this executable\n", areaName ? areaName : "(any)");
        return 2;
    }
    std::vector<const RegisteredTest *> selected;
    for (const RegisteredTest &test : registeredTests()) {
        if (std::any_of(areas.begin(), areas.end(), [&test](const TestArea *area) { return areaHasFile(*area, test.file); }))
            selected.push_back(&test);
    }
    if (selected.empty()) {
        std::fprintf(stderr, "The test area %s registers no test class\n", areaName ? areaName : "(all)");
        return 2;
    }

    makeRuntimeFolder();
    const bool gui = std::any_of(areas.begin(), areas.end(), [](const TestArea *area) { return area->gui; });
    std::unique_ptr<QCoreApplication> app = gui ? std::make_unique<QApplication>(argc, argv)
                                                : std::make_unique<QCoreApplication>(argc, argv);
    int failures = 0;
    for (const RegisteredTest *test : selected) {
        std::unique_ptr<QObject> object = test->create();
        failures += QTest::qExec(object.get(), argc, argv);
    }
    clearTestHomeAppendOnlyFlags();
    return failures == 0 ? 0 : 1;
}
