#include "BuildConfig.h"
#include "app/QuitOnSignal.h"
#include "app/SingleIstanceHelper.h"
#include "platform/DBusNotificationPresenter.h"
#include "platform/DocumentOpener.h"
#include "platform/HeapPages.h"
#include "platform/KeychainSecretStore.h"
#include "settings/LangHelper.h"
#include "settings/SecretStore.h"
#include "system/LogHelper.h"
#include "system/NotificationPresenter.h"
#include "ui/LangTable.h"
#include "ui/MainWindow.h"
#include "ui/QtTranslation.h"

#include <QApplication>
#include <QPointer>

#include <memory>

int main(int argc, char *argv[])
{
    PrepareHeapForLargeLists();
    if (AcquireInstanceLock())
        return 0; // another instance runs: no window, no log line

    int rc = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Tidora"));
        QApplication::setApplicationVersion(QStringLiteral(TIDORA_VERSION));
        QApplication::setDesktopFileName(QStringLiteral(TIDORA_APP_ID));
        // Signals are caught from here on. Once the window exists a signal closes it like its
        // quit button: the close waits a bounded time for the network and closes any open dialog,
        // then the last window's close ends the loop. Before that it ends the loop directly.
        auto window = std::make_shared<QPointer<TForm1>>();
        QuitEventLoopOnSignals([window] {
            if (*window && (*window)->isVisible())
                (*window)->QuitBySignal();
            else
                QCoreApplication::quit();
        });

        // Qt's own texts in the system's language before any window exists (the window swaps
        // them at each language switch).
        UseQtTranslation(IsItalianLanguageCode(GetSystemLanguage()) ? QStringLiteral("it")
                                                                    : QStringLiteral("en"));

        // The desktop's services, handed to the parts that use them.
        TDBusNotificationPresenter notifications;
        SetNotificationPresenter(&notifications);
        SetSecretStore(std::make_shared<TKeychainSecretStore>());
        TDesktopDocumentOpener opener;

        {
            TForm1 form; // starts the log
            if (const QString notice = InstanceLockNotice(); !notice.isEmpty())
                WriteLog(notice, etInfo);
            form.SetDocumentOpener(&opener);
            *window = &form;
            form.show();
            rc = app.exec();
        }
        SetNotificationPresenter(nullptr);
        SetSecretStore(nullptr);
    }
    ReleaseInstanceLock();
    return rc;
}
