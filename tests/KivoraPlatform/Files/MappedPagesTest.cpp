/*
 * Checks that MappedPages::release() takes only the whole pages inside a byte range out of memory
 * and leaves the mapped bytes readable as before. A file filled with a known pattern is mapped
 * privately, read through so that its pages are resident, released over some range and then
 * compared again. The effect is measured by the resident size that the kernel reports in
 * /proc/self/smaps for that one mapping.
 */
#include "KivoraPlatform/Files/MappedPages.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace kivora;

namespace {

constexpr qsizetype mappedTestPages = 64;

qsizetype systemPageSize()
{
    return qsizetype(::sysconf(_SC_PAGESIZE));
}

/// Resident kB of this process's mapping that holds `address`, from /proc/self/smaps.
qint64 residentKilobytesOfMapping(const void *address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    static const QRegularExpression header(QStringLiteral("^([0-9a-f]+)-([0-9a-f]+) "));
    const auto wanted = quintptr(address);
    bool inside = false;
    // Files of /proc tell no size, so they are read whole rather than line by line.
    for (const QByteArray &bytes : smaps.readAll().split('\n')) {
        const QString line = QString::fromLatin1(bytes);
        const QRegularExpressionMatch range = header.match(line);
        if (range.hasMatch()) {
            // The end address is exclusive. Each header line sets the flag anew, so the Rss line
            // taken below belongs to the mapping that holds the address.
            inside = range.captured(1).toULongLong(nullptr, 16) <= wanted
                && wanted < range.captured(2).toULongLong(nullptr, 16);
        } else if (inside && line.startsWith(QStringLiteral("Rss:"))) {
            return line.mid(4).trimmed().section(u' ', 0, 0).toLongLong();
        }
    }
    return -1;
}

QByteArray mappedTestPattern()
{
    QByteArray bytes(mappedTestPages * systemPageSize(), Qt::Uninitialized);
    // The second term tells 4096-byte blocks apart: i * 7 alone repeats every 256 bytes, so bytes
    // 0 and 4096 would both be 0; with it they are 0 and 1.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4096);
    return bytes;
}

} // namespace

class MappedPagesTest : public QObject {
    Q_OBJECT

private slots:
    void dropsWholePagesAndKeepsTheBytes_data()
    {
        QTest::addColumn<qsizetype>("start");
        QTest::addColumn<qsizetype>("cutAtEnd");
        QTest::addColumn<qsizetype>("residentPages");
        QTest::newRow("whole mapping") << qsizetype(0) << qsizetype(0) << qsizetype(0);
        // Here the first and last page each hold 100 bytes outside the range, so those 2 stay. The
        // next row releases 100 bytes in all, which cover no whole page, so all 64 stay.
        QTest::newRow("pages shared with bytes outside stay") << qsizetype(100) << qsizetype(100) << qsizetype(2);
        QTest::newRow("less than a page") << qsizetype(100) << mappedTestPages * systemPageSize() - 200
                                          << mappedTestPages;
    }

    void dropsWholePagesAndKeepsTheBytes()
    {
        QFETCH(qsizetype, start);
        QFETCH(qsizetype, cutAtEnd);
        QFETCH(qsizetype, residentPages);
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("mapped")));
        const QByteArray pattern = mappedTestPattern();
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(pattern), pattern.size());
        // The mapping shows the file and not QFile's write buffer, so the bytes must be written
        // out first.
        QVERIFY(file.flush());
        const uchar *mapped = file.map(0, pattern.size(), QFileDevice::MapPrivateOption);
        QVERIFY(mapped);
        // Every page is touched, so every page is resident before the release.
        QCOMPARE(QByteArrayView(mapped, pattern.size()), QByteArrayView(pattern));
        const qint64 pageKilobytes = systemPageSize() / 1024;
        QCOMPARE(residentKilobytesOfMapping(mapped), mappedTestPages * pageKilobytes);

        MappedPages::release(mapped + start, pattern.size() - start - cutAtEnd);
        // Measured before the bytes are compared again, since reading them brings the dropped
        // pages back in from the file.
        QCOMPARE(residentKilobytesOfMapping(mapped), residentPages * pageKilobytes);
        QCOMPARE(QByteArrayView(mapped, pattern.size()), QByteArrayView(pattern));
        QVERIFY(file.unmap(const_cast<uchar *>(mapped)));
    }

    void nothingToRelease()
    {
        // Neither call has a page to drop: the first has no address, the second no length.
        MappedPages::release(nullptr, 4096);
        const QByteArray bytes(16, 'x');
        MappedPages::release(bytes.constData(), 0);
        QCOMPARE(bytes, QByteArray(16, 'x'));
    }
};

KIVORA_REGISTER_TEST(MappedPagesTest)
#include "MappedPagesTest.moc"
