#include "BuildConfig.h"
#include "app/QuitOnSignal.h"
#include "app/SingleIstanceHelper.h"
#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (AcquireInstanceLock())
        return 0; // another instance runs: no window, no log line

    int rc = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Tidora"));
        QApplication::setApplicationVersion(QStringLiteral(TIDORA_VERSION));
        QuitEventLoopOnSignals();

        TForm1 form;
        form.show();
        rc = app.exec();
    }
    ReleaseInstanceLock();
    return rc;
}
