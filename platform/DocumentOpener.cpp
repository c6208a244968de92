#include "platform/DocumentOpener.h"

#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

void TDesktopDocumentOpener::OpenURL(const QString &path, const QString &mimeType)
{
    Q_UNUSED(mimeType) // the desktop picks the application from the file itself
    // Desktop openers start a helper and report success before the helper finds the file
    // missing, so a missing file is refused here, where the refusal can still be logged.
    const bool opened = QFileInfo::exists(path)
        && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        WriteLog(Cat().sUnableToOpenFile, etInfo);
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
