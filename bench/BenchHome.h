#pragma once

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

// A private home folder (so the data folder, its backups and the log are throw-away) and the
// Italian date form, for the length of a benchmark run.
class TBenchHome
{
public:
    TBenchHome() : m_oldHome(qgetenv("HOME"))
    {
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    }
    ~TBenchHome() { qputenv("HOME", m_oldHome); }
    TBenchHome(const TBenchHome &) = delete;
    TBenchHome &operator=(const TBenchHome &) = delete;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
};
