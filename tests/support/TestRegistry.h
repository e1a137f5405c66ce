#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace kivora::test {

/// The test classes linked into one executable; the shared main runs each in turn.
using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<TestFactory> &registeredTests();

template <typename TestClass>
struct Registrar {
    Registrar() { registeredTests().push_back([] { return std::make_unique<TestClass>(); }); }
};

} // namespace kivora::test

/// Adds a QtTest class to the executable it is linked into.
#define KIVORA_REGISTER_TEST(TestClass) \
    static const kivora::test::Registrar<TestClass> kivoraTestRegistrar##TestClass;
