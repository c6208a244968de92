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
    return url.isEmpty() ? QStringLiteral("http://" TIDORA_WIZARD_HOST "/wizard.csv") : url;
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
    const std::optional<QByteArray> body = HttpDownload(WizardDownloadUrl());
    if (!body)
        return false;
    return WriteWizardFile(GetWizardFilePath(), *body);
}

void EnsureWizardFile()
{
    const QString path = GetWizardFilePath();
    if (QFile::exists(path))
        return;
    if (!DownloadWizardFile())
        WriteWizardFile(path, BuiltInWizardTable());
}
