#include "net/NetHelper.h"

#include "BuildConfig.h"
#include "model/FileHelper.h"
#include "model/WizardHelper.h"
#include "net/HttpClient.h"
#include "net/NetConfig.h"
#include "system/LogHelper.h"
#include "system/SafeFile.h"

#include <QFile>

#include <exception>

namespace {

TTestOverride &WizardUrlOverride()
{
    static TTestOverride url;
    return url;
}

// Through a temporary file, so a write cut short never leaves a half table that would then be
// used for good (the table is only fetched while the file is missing).
bool WriteWizardFile(const QString &path, const QByteArray &bytes)
{
    QString reason;
    if (TryWriteFileAtomically(path, bytes, &reason))
        return true;
    WriteLog(QStringLiteral("Error writing wizard file ") + path + QStringLiteral(": ") + reason,
             etError);
    return false;
}

} // namespace

QString WizardDownloadUrl()
{
    const QString url = WizardUrlOverride().Get();
    return url.isEmpty() ? QStringLiteral("https://" TIDORA_WIZARD_HOST "/wizard.csv") : url;
}

void SetWizardDownloadUrlForTesting(const QString &url)
{
    WizardUrlOverride().Set(url);
}

std::optional<QByteArray> HttpDownload(const QString &url)
{
    try {
        // Runs on the UI thread during start-up: a dead network must not hold it for long.
        THttpGetOptions options;
        options.connectTimeoutMs = 3000;
        options.totalTimeoutMs = 5000;
        options.maxBodyBytes = 1024 * 1024;
        return HttpGet(url, options);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("HTTP download error: ") + QString::fromUtf8(e.what()), etError);
    }
    return std::nullopt;
}

bool DownloadWizardFile()
{
    // The table computes court deadlines: it comes only over a connection whose server proved
    // who it is.
    const QString url = WizardDownloadUrl();
    if (!url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        WriteLog(QStringLiteral("Wizard table: not downloaded from ") + url
                     + QStringLiteral(", an address without https"),
                 etError);
        return false;
    }
    const std::optional<QByteArray> body = HttpDownload(url);
    if (!body)
        return false;
    QString why;
    if (!ReadsAsWizardTable(*body, &why)) {
        WriteLog(QStringLiteral("Wizard table from ") + url + QStringLiteral(" refused: ") + why
                     + QStringLiteral("; the built-in table is used"),
                 etError);
        return false;
    }
    if (!WriteWizardFile(GetWizardFilePath(), *body))
        return false;
    WriteLog(QStringLiteral("Wizard table downloaded from ") + url, etInfo);
    return true;
}

void EnsureWizardFile()
{
    const QString path = GetWizardFilePath();
    if (QFile::exists(path))
        return;
    if (!DownloadWizardFile())
        WriteWizardFile(path, BuiltInWizardTable());
}
