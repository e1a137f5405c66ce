// Shared main of the test executables: runs every registered QtTest class and fails
// when any of them failed.
#include "tests/support/AppendOnlyFlags.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#ifdef KIVORA_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace kivora::test {

std::vector<TestFactory> &registeredTests()
{
    static std::vector<TestFactory> tests;
    return tests;
}

} // namespace kivora::test

int main(int argc, char *argv[])
{
    TestApplication app(argc, argv);
    int failures = 0;
    for (const auto &factory : kivora::test::registeredTests()) {
        std::unique_ptr<QObject> test = factory();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    kivora::test::clearTestHomeAppendOnlyFlags();
    return failures == 0 ? 0 : 1;
}
