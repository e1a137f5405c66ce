#include "KivoraCore/Vocabulary/BilingualDictionary.h"

#include "KivoraCore/Vocabulary/CompactDictionary.h"
#include "KivoraPlatform/Files/MappedPages.h"

#include <QResource>

// The dictionary's resource is an object of its own in the KivoraCore library (rcc's big
// resources): naming its registration here links it into every program that reads it.
// Q_INIT_RESOURCE declares the registration function, so it stays outside any namespace.
static void registerBilingualDictionaryResource()
{
    Q_INIT_RESOURCE(bilingual_dictionary);
}

namespace kivora::BilingualDictionary {

QString resourcePath()
{
    static const bool registered = (registerBilingualDictionaryResource(), true);
    Q_UNUSED(registered);
    return QStringLiteral(":/kivora/Dictionary/cedict.index");
}

namespace {

struct ShippedDictionary {
    /// The resource's bytes where they lie in the program's mapped file when rcc stored them
    /// as they are (the build asks it to), else an unpacked copy.
    QByteArray bytes;
    bool mapped = false;
    CompactDictionary dictionary{bytes};
};

ShippedDictionary openShippedDictionary()
{
    const QResource resource(resourcePath());
    if (resource.compressionAlgorithm() != QResource::NoCompression)
        return {resource.uncompressedData()};
    return {QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size()), true};
}

const ShippedDictionary &shippedDictionary()
{
    static const ShippedDictionary shipped = openShippedDictionary();
    return shipped;
}

} // namespace

QStringList translations(const QString &term)
{
    return shippedDictionary().dictionary.translations(term);
}

void releaseMemory()
{
    const ShippedDictionary &shipped = shippedDictionary();
    // An unpacked copy is the dictionary's own memory, never given back while it is in use.
    if (shipped.mapped)
        MappedPages::release(shipped.bytes.constData(), shipped.bytes.size());
}

} // namespace kivora::BilingualDictionary
