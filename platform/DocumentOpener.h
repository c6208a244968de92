#pragma once

#include <QString>

// Hands a file or a web address to the desktop (the default PDF viewer, the browser).
class IDocumentOpener
{
public:
    virtual ~IDocumentOpener() = default;
    virtual bool OpenUrl(const QString &url) = 0;  // a web address
    virtual bool OpenFile(const QString &path) = 0; // a local document
};
