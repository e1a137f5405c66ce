#include "KivoraPlatform/Memory/FreeHeapPages.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QTest>

#include <cstring>
#include <memory>
#include <vector>

using namespace kivora;

namespace {

/// The process's resident set in KiB, from /proc; 0 when it cannot be read.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace

class FreeHeapPagesTest : public QObject {
    Q_OBJECT

private slots:
    void freedBlocksBelowALiveOneLeaveTheResidentSet()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("AddressSanitizer allocates in place of glibc's malloc, whose free pages this releases");
#endif
        // 48 MiB of small blocks, each written, then freed while one block made after them
        // stays: the allocator cannot shrink its heap past that one and keeps the pages.
        constexpr size_t blockSize = 16 * 1024;
        constexpr size_t blocks = 48 * 1024 / 16;
        std::vector<std::unique_ptr<char[]>> held;
        held.reserve(blocks);
        for (size_t i = 0; i < blocks; ++i) {
            held.emplace_back(new char[blockSize]);
            std::memset(held.back().get(), int(i), blockSize);
        }
        const std::unique_ptr<char[]> above(new char[blockSize]);
        std::memset(above.get(), 1, blockSize);
        held.clear();
        const qint64 kept = residentKiB();
        QVERIFY(kept > 0);

        FreeHeapPages::release();

        // Most of the 48 MiB go back; the live block is still there and readable.
        QCOMPARE_GT(kept - residentKiB(), 32 * 1024);
        QCOMPARE(above[blockSize - 1], char(1));
    }
};

KIVORA_REGISTER_TEST(FreeHeapPagesTest)
#include "FreeHeapPagesTest.moc"
