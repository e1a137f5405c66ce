#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace kivora::test {

/// A QtTest class linked into a test executable, with the file that registered it: the
/// shared main runs the classes of the test areas asked for (an area is a list of files).
using TestFactory = std::function<std::unique_ptr<QObject>()>;
struct RegisteredTest {
    const char *file;
    TestFactory create;
};
std::vector<RegisteredTest> &registeredTests();

template <typename TestClass>
struct Registrar {
    explicit Registrar(const char *file)
    {
        registeredTests().push_back({file, [] { return std::make_unique<TestClass>(); }});
    }
};

} // namespace kivora::test

/// Adds a QtTest class to the executable it is linked into, in the area of this file.
#define KIVORA_REGISTER_TEST(TestClass) \
    static const kivora::test::Registrar<TestClass> kivoraTestRegistrar##TestClass{__FILE__};
