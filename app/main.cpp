#include "BuildConfig.h"
#include "app/QuitOnSignal.h"
#include "app/SingleIstanceHelper.h"
#include "platform/DBusNotificationPresenter.h"
#include "platform/DocumentOpener.h"
#include "platform/KeychainSecretStore.h"
#include "settings/SecretStore.h"
#include "system/NotificationPresenter.h"
#include "ui/MainWindow.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    if (AcquireInstanceLock())
        return 0; // another instance runs: no window, no log line

    int rc = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Tidora"));
        QApplication::setApplicationVersion(QStringLiteral(TIDORA_VERSION));
        QApplication::setDesktopFileName(QStringLiteral(TIDORA_APP_ID));
        QuitEventLoopOnSignals();

        // The desktop's services, handed to the parts that use them.
        TDBusNotificationPresenter notifications;
        SetNotificationPresenter(&notifications);
        SetSecretStore(std::make_shared<TKeychainSecretStore>());
        TDesktopDocumentOpener opener;

        {
            TForm1 form;
            form.SetDocumentOpener(&opener);
            form.show();
            rc = app.exec();
        }
        SetNotificationPresenter(nullptr);
        SetSecretStore(nullptr);
    }
    ReleaseInstanceLock();
    return rc;
}
