#include "platform/DocumentOpener.h"

#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// xdg-mime is a shell script that reads a few small files; it answers well within this.
constexpr int kQueryTimeoutMs = 3000;

} // namespace

void TDesktopDocumentOpener::OpenURL(const QString &path, const QString &mimeType)
{
    OpenDocument(path, mimeType);
}

TOpenResult TDesktopDocumentOpener::OpenDocument(const QString &path, const QString &mimeType)
{
    // Desktop openers start a helper and report success before the helper finds the file
    // missing, so a missing file is refused here, where the refusal can still be logged.
    TOpenResult result = TOpenResult::Refused;
    if (QFileInfo::exists(path)) {
        const std::optional<QString> application = DefaultApplication(mimeType);
        if (application && application->isEmpty())
            result = TOpenResult::NoHandler;
        else if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            result = TOpenResult::Handed;
    }
    if (result != TOpenResult::Handed)
        WriteLog(Cat().sUnableToOpenFile, etInfo);
    return result;
}

std::optional<QString> TDesktopDocumentOpener::DefaultApplication(const QString &mimeType)
{
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    Q_UNUSED(mimeType)
    return std::nullopt; // their workspace services refuse a type they cannot open
#else
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (program.isEmpty() || mimeType.isEmpty())
        return std::nullopt;
    QProcess query;
    query.setProgram(program);
    query.setArguments({QStringLiteral("query"), QStringLiteral("default"), mimeType});
    query.setStandardInputFile(QProcess::nullDevice());
    query.start();
    if (!query.waitForFinished(kQueryTimeoutMs)) {
        query.kill();
        query.waitForFinished(kQueryTimeoutMs);
        return std::nullopt;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
#endif
}

QString TDesktopDocumentOpener::LaunchCommand()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("open");
#else
    return QStringLiteral("xdg-open");
#endif
}

void TDesktopDocumentOpener::LaunchFile(const QString &target)
{
    // Detached rather than waited for: when no desktop is recognised xdg-open runs the browser
    // itself and would hold the window until the browser quits.
#if defined(Q_OS_WIN)
    QDesktopServices::openUrl(QUrl::fromUserInput(target)); // Windows has no opener command
#else
    QProcess::startDetached(LaunchCommand(), {target});
#endif
}
