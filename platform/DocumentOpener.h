#pragma once

#include <QString>

// Hands a file or a web address to the desktop (the default PDF viewer, the browser).
class IDocumentOpener
{
public:
    virtual ~IDocumentOpener() = default;
    // Opens the local document at path with the desktop's default application. A refusal is
    // logged at level Info (sUnableToOpenFile); mimeType is for platforms that need it.
    virtual void OpenURL(const QString &path, const QString &mimeType) = 0;
    // Runs the system's opener command (xdg-open, open) with target as its single argument,
    // without a shell; its outcome is ignored and nothing is logged.
    virtual void LaunchFile(const QString &target) = 0;
};

// The desktop's own services.
class TDesktopDocumentOpener final : public IDocumentOpener
{
public:
    void OpenURL(const QString &path, const QString &mimeType) override;
    void LaunchFile(const QString &target) override;

    // The opener command of this system.
    static QString LaunchCommand();
};
