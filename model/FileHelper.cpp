/*
 * Derives the paths of the program's files from one folder, which merely asking for a path can
 * create, and copies the manual from the resources to its path there when the two differ.
 */
#include "model/FileHelper.h"

#include "settings/LangHelper.h"
#include "system/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <stdexcept>

QString GetDataFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty path would make QDir mean the current directory, and the folder would be created
    // there.
    if (docs.isEmpty())
        return {};
    const QString folder = QDir(docs).filePath(QStringLiteral("tidora"));
    if (!QDir().mkpath(folder))
        return {};
    return folder;
}

QString GetSettingsFilePath()
{
    return GetDataFolder() + QStringLiteral("/tidora.ini");
}
QString GetTasksFilePath()
{
    return GetDataFolder() + QStringLiteral("/tasks.tsv");
}
QString GetWizardFilePath()
{
    return GetDataFolder() + QStringLiteral("/wizard.csv");
}
QString GetManualFilePath()
{
    return GetDataFolder() + QStringLiteral("/tidora.pdf");
}

QString BuiltInManualPath(const QString &languageCode)
{
    // Compared exactly: "IT" or "it_IT" gets the English manual.
    return languageCode == QLatin1String("it") ? QStringLiteral(":/RCMANUAL_IT")
                                               : QStringLiteral(":/RCMANUAL_EN");
}

void ExtractManual()
{
    const QString path = GetManualFilePath();
    QFile resource(BuiltInManualPath(Cat().LanguageCode));
    if (!resource.open(QIODevice::ReadOnly))
        throw std::runtime_error("the built-in manual is missing");
    const QByteArray manual = resource.readAll();
    // A copy that is already this manual is left as it is, its date included.
    QFile existing(path);
    // A missing file has size 0 and fails to open, so it falls through to the write; a different
    // size spares reading the file.
    if (existing.size() == manual.size() && existing.open(QIODevice::ReadOnly)
        && existing.readAll() == manual)
        return;
    existing.close();
    QString reason;
    if (!TryWriteFileAtomically(path, manual, &reason))
        throw std::runtime_error(("cannot write " + path + ": " + reason).toStdString());
}
