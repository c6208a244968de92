/*
 * Gives a test its own home folder and small helpers for whole files. TempHome saves three
 * environment variables, points them into its temporary folder and puts the saved values back when
 * it ends. These are process-wide, so nested homes must end in reverse order.
 */
#include "tests/common/TestEnv.h"

#include "model/SyncBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "system/LogHelper.h"

TempHome::TempHome()
    : m_oldHome(qgetenv("HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME")),
      m_oldData(qgetenv("XDG_DATA_HOME"))
{
    Enter();
}

void TempHome::Enter() const
{
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/.local/share")));
    // The log path is cached; without this, lines would still go to the previous home.
    ResetLogPathForTesting();
}

TempHome::~TempHome()
{
    qputenv("HOME", m_oldHome);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("XDG_DATA_HOME", m_oldData);
    ResetLogPathForTesting();
}

QString TempHome::dataFolder() const
{
    return m_dir.path() + QStringLiteral("/Documents/tidora");
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool WriteLegacySyncBase(const QString &server, const QString &dir, const QString &user,
                         const QByteArray &serverFile)
{
    // Tabs and line ends delimit the header, so values are percent-encoded: "/a b" becomes
    // "%2Fa%20b". The blank line separates it from the raw server file.
    return WriteAll(SyncBaseFilePath(),
                    "Tidora sync base 1\nServer\t" + QUrl::toPercentEncoding(server) + "\nDir\t"
                        + QUrl::toPercentEncoding(dir) + "\nUser\t" + QUrl::toPercentEncoding(user)
                        + "\n\n" + serverFile);
}
