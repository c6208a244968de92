#include "model/FileHelper.h"

#include "system/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <stdexcept>

QString GetDataFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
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

void ExtractManual()
{
    const QString path = GetManualFilePath();
    if (QFile::exists(path))
        return;
    QFile resource(QStringLiteral(":/RCMANUAL"));
    if (!resource.open(QIODevice::ReadOnly))
        throw std::runtime_error("the built-in manual is missing");
    QString reason;
    if (!TryWriteFileAtomically(path, resource.readAll(), &reason))
        throw std::runtime_error(("cannot write " + path + ": " + reason).toStdString());
}
