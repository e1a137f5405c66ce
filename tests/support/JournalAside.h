#pragma once

// Moves a journal file aside, so that readings of it fail, and back. The test home keeps the
// journal between runs, so one that stops halfway must not leave the journal aside for the
// next: whatever is still aside goes back when this is destroyed.

#include "tests/support/AppendOnlyFlags.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

namespace kivora::test {

class JournalAside {
public:
    explicit JournalAside(QString file)
        : m_file(std::move(file))
        , m_aside(m_file + QStringLiteral(".aside"))
    {
    }
    ~JournalAside()
    {
        if (QFile::exists(m_aside)) {
            unlock();
            QFile::remove(m_file);
            QFile::rename(m_aside, m_file);
        }
    }
    JournalAside(const JournalAside &) = delete;
    JournalAside &operator=(const JournalAside &) = delete;

    bool away()
    {
        unlock();
        QFile::remove(m_aside);
        return QFile::rename(m_file, m_aside);
    }
    bool back()
    {
        unlock();
        return QFile::rename(m_aside, m_file);
    }

private:
    // Root may rename an append-only file only once the attribute is cleared.
    void unlock() { clearAppendOnlyFlags(QFileInfo(m_file).absolutePath()); }

    QString m_file;
    QString m_aside;
};

} // namespace kivora::test
