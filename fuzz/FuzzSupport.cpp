/*
 * Sets up the process for the fuzz targets, decodes their input and reports a failed property.
 * FuzzInit has to run before the first input.
 */
#include "fuzz/FuzzSupport.h"

#include "settings/LangHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

void FuzzInit(int *argc, char ***argv)
{
    // Static, so that the exit handler, which captures nothing, can reach both objects.
    static std::unique_ptr<QTemporaryDir> home;
    static std::unique_ptr<QCoreApplication> app;
    home = std::make_unique<QTemporaryDir>();
    // The environment is set before the application object exists, so later path lookups find the
    // scratch folder.
    qputenv("HOME", QFile::encodeName(home->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->path() + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home->path() + QStringLiteral("/.local/share")));
    app = std::make_unique<QCoreApplication>(*argc, *argv);
    // The scratch home goes with the process, also when libFuzzer ends it with exit().
    std::atexit([] {
        app.reset();
        home.reset();
    });
    LoadEnglishMessages();
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
}

QString FuzzText(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

void FuzzFail(const char *file, int line, const char *what, const QString &detail)
{
    std::fprintf(stderr, "%s:%d: property failed: %s\n  %s\n", file, line, what,
                 detail.toUtf8().constData());
    // Unlike exit(), abort() runs no atexit handlers, so the scratch folder is left behind.
    std::abort();
}
