#pragma once

#include <QString>

#include <optional>

// What became of a request to open a document.
enum class TOpenResult {
    Handed,    // given to the desktop, which took it
    Refused,   // the file is missing or the desktop refused it; logged (sUnableToOpenFile)
    NoHandler, // the desktop has no program for the document's type: nothing was started
};

// Hands a file or a web address to the desktop (the default PDF viewer, the browser).
class IDocumentOpener
{
public:
    virtual ~IDocumentOpener() = default;
    // Opens the local document at path with the desktop's default application. A refusal is
    // logged at level Info (sUnableToOpenFile); mimeType is for platforms that need it.
    virtual void OpenURL(const QString &path, const QString &mimeType) = 0;
    // As OpenURL, and says what became of the request. An opener that cannot tell reports
    // Handed.
    virtual TOpenResult OpenDocument(const QString &path, const QString &mimeType)
    {
        OpenURL(path, mimeType);
        return TOpenResult::Handed;
    }
    // Runs the system's opener command (xdg-open, open) with target as its single argument,
    // without a shell; its outcome is ignored and nothing is logged.
    virtual void LaunchFile(const QString &target) = 0;
};

// The desktop's own services.
class TDesktopDocumentOpener final : public IDocumentOpener
{
public:
    void OpenURL(const QString &path, const QString &mimeType) override;
    // Desktop openers report success as soon as their helper starts, even when no program takes
    // the type; so where the desktop can be asked (xdg-mime), a type without a default program is
    // not handed over but reported as NoHandler (and logged like a refusal).
    TOpenResult OpenDocument(const QString &path, const QString &mimeType) override;
    void LaunchFile(const QString &target) override;

    // The opener command of this system.
    static QString LaunchCommand();
    // The desktop file of the default program for mimeType as `xdg-mime query default` names it;
    // empty text when there is none; no value when that cannot be told (no xdg-mime on this
    // system, it failed, or it did not answer within a few seconds).
    static std::optional<QString> DefaultApplication(const QString &mimeType);
};
