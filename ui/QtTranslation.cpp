/*
 * Swaps the application's Qt translator when the language changes: the old one is removed first,
 * and a new one is installed only if its file loads.
 */
#include "ui/QtTranslation.h"

#include "system/LogHelper.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {
QString g_language; // the language installed now; empty: Qt's English
} // namespace

void UseQtTranslation(const QString &language)
{
    auto *app = QCoreApplication::instance();
    if (!app || language == g_language)
        return;
    // Owned by the application, so it lives as long as the texts it gives.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        installed->deleteLater();
        installed = nullptr;
    }
    // Recorded before loading, so a repeated call with a language that has no file returns early
    // instead of logging again.
    g_language = language;
    if (language.isEmpty() || language == QLatin1String("en"))
        return;
    auto *translator = new QTranslator(app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_") + language, folder)) {
        WriteLog(QStringLiteral("Qt's texts stay in English: no qtbase_") + language
                     + QStringLiteral(" in ") + folder,
                 etWarning);
        // Its parent is the application, so it would otherwise stay until exit.
        translator->deleteLater();
        return;
    }
    installed = translator;
    QCoreApplication::installTranslator(translator);
}
