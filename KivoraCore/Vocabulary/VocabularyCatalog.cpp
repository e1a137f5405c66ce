#include "KivoraCore/Vocabulary/VocabularyCatalog.h"

#include "KivoraCore/Foundation/KivoraError.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <mutex>
#include <optional>

namespace kivora {

namespace {

/// Every line end a word list may use; CR LF counts as one.
const QRegularExpression &wordListLineEnd()
{
    static const QRegularExpression pattern(QStringLiteral("\r\n|[\n\r\v\f\\x{0085}\\x{2028}\\x{2029}]"));
    return pattern;
}

QString readWordList(const QString &folder, int grade)
{
    QFile file(folder + QStringLiteral("/grade-%1.tsv").arg(grade));
    if (!file.exists())
        throw PairingFailure(QStringLiteral("缺少%1 年级词库。").arg(grade));
    if (!file.open(QIODevice::ReadOnly))
        throw PairingFailure(QStringLiteral("%1 年级词库无法读取。").arg(grade));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(file.readAll());
    if (utf8.hasError())
        throw PairingFailure(QStringLiteral("%1 年级词库无法读取。").arg(grade));
    return text;
}

bool hasOuterSpace(const QString &field)
{
    return field.front().isSpace() || field.back().isSpace();
}

VocabularyWord parseCard(const QString &line, int grade)
{
    const QStringList fields = line.split(u'\t');
    if (fields.size() != 4 || std::any_of(fields.begin(), fields.end(), [](const QString &f) { return f.isEmpty(); })
        || hasOuterSpace(fields[0]) || hasOuterSpace(fields[1]))
        throw PairingFailure(QStringLiteral("词卡内容不完整。"));
    return {fields[0], fields[1], fields[2], fields[3], grade};
}

/// Adds the list of `grade`; `checkExamples` also checks that every example holds its word.
void addGrade(VocabularyCatalog &catalog, const QString &folder, int grade, bool checkExamples)
{
    const QStringList lines = readWordList(folder, grade).split(wordListLineEnd(), Qt::SkipEmptyParts);
    if (lines.size() != VocabularyCatalog::gradeSizes[grade - 1])
        throw PairingFailure(QStringLiteral("年级词库不完整。"));
    QList<VocabularyWord> &list = catalog.grades[grade];
    for (const QString &line : lines) {
        const VocabularyWord word = parseCard(line, grade);
        int replaced = 0;
        if (!catalog.words.contains(word.id())) {
            if (checkExamples)
                VocabularyCloze::blankOut(word.example, word.spelling, &replaced);
            else
                replaced = 1;
        }
        if (replaced == 0)
            throw PairingFailure(QStringLiteral("词条重复或例句缺少目标词：") + word.spelling);
        list.append(word);
        catalog.words.insert(word.id(), word);
    }
}

VocabularyCatalog loadLists(const QString &folder, bool checkExamples)
{
    VocabularyCatalog catalog;
    for (int grade = 1; grade <= int(VocabularyCatalog::gradeSizes.size()); ++grade)
        addGrade(catalog, folder, grade, checkExamples);
    return catalog;
}

} // namespace

QString VocabularyCatalog::resourceFolder()
{
    return QStringLiteral(":/kivora/Words");
}

VocabularyCatalog VocabularyCatalog::load(const QString &folder)
{
    return loadLists(folder, true);
}

std::shared_ptr<const VocabularyCatalog> VocabularyCatalog::shared()
{
    // Held only while a page or an operation uses it: the lists take most of a megabyte.
    static std::mutex mutex;
    static std::weak_ptr<const VocabularyCatalog> loaded;
    static std::optional<QString> failure;
    // The program's own lists cannot change while it runs: the first load checks every
    // example (most of the time a load takes), the loads after it only read the lists.
    static bool checked = false;
    const std::lock_guard lock(mutex);
    if (failure)
        throw PairingFailure(*failure);
    if (std::shared_ptr<const VocabularyCatalog> catalog = loaded.lock())
        return catalog;
    try {
        auto catalog = std::make_shared<const VocabularyCatalog>(loadLists(resourceFolder(), !checked));
        checked = true;
        loaded = catalog;
        return catalog;
    } catch (const PairingFailure &problem) {
        failure = QString::fromUtf8(problem.what());
        throw;
    }
}

const QList<VocabularyWord> *VocabularyCatalog::gradeWords(int grade) const
{
    const auto found = grades.constFind(grade);
    return found == grades.cend() ? nullptr : &*found;
}

} // namespace kivora
