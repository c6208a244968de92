#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh home folder for one test: HOME and the XDG folders point into a temporary directory,
// so the documents folder (and with it the data folder and the log) is private to the test.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString path() const { return m_dir.path(); }
    // Makes this home the current one again (another installation's was in use).
    void Enter() const;
    QString dataFolder() const; // <home>/Documents/tidora (not created)
    QString logFile() const { return dataFolder() + QStringLiteral("/tidora.log"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig, m_oldData;
};

// Reads a whole file; empty when missing.
QByteArray ReadAll(const QString &path);
// Writes a whole file, creating parent folders.
bool WriteAll(const QString &path, const QByteArray &bytes);

// A sync base as an earlier version wrote it (the server's file with the server, folder and user
// it came from), in the data folder.
bool WriteLegacySyncBase(const QString &server, const QString &dir, const QString &user,
                         const QByteArray &serverFile);
