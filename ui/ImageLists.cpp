#include "ui/ImageLists.h"

#include <QFile>
#include <QHash>
#include <QStringList>

namespace {

// The pictures of each image list, by index, under :/images/.
const QHash<QString, QStringList> &Lists()
{
    static const QHash<QString, QStringList> lists = {
        {QStringLiteral("imglistSquares"),
         {QStringLiteral("squares/0_gray"), QStringLiteral("squares/1_blue"), QStringLiteral("squares/2_yellow"),
          QStringLiteral("squares/3_orange"), QStringLiteral("squares/4_red"), QStringLiteral("squares/5_green")}},
        {QStringLiteral("imglstTab"),
         {QStringLiteral("icons/checklist"), QStringLiteral("icons/gear"), QStringLiteral("icons/info")}},
        {QStringLiteral("imglstMenu"),
         {QStringLiteral("icons/plus"), QStringLiteral("icons/fan"), QStringLiteral("icons/refresh"),
          QStringLiteral("icons/disk"), QStringLiteral("icons/cloud_download"), QStringLiteral("icons/upload"),
          QStringLiteral("icons/wizard_hat"), QStringLiteral("icons/crossed_eye"), QStringLiteral("icons/bin"),
          QStringLiteral("icons/undo"), QStringLiteral("icons/clock"), QStringLiteral("icons/question")}},
        {QStringLiteral("imglistNetIcons"),
         {QStringLiteral("icons/net_load"), QStringLiteral("icons/net_save"), QStringLiteral("icons/delete_completed"),
          QStringLiteral("icons/reload"), QStringLiteral("icons/crossed_bell"), QStringLiteral("icons/power"),
          QStringLiteral("icons/maximise")}},
        {QStringLiteral("imglstPopup"),
         {QStringLiteral("icons/clock"), QStringLiteral("icons/fan"), QStringLiteral("icons/check"),
          QStringLiteral("icons/cross"), QStringLiteral("icons/bin"), QStringLiteral("icons/sheets")}},
    };
    return lists;
}

QString ResourcePath(const QString &ref)
{
    if (ref == QLatin1String("logo"))
        return QStringLiteral(":/images/logo.svg");
    const int colon = ref.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    const QStringList pictures = Lists().value(ref.left(colon));
    bool ok = false;
    const int index = ref.mid(colon + 1).toInt(&ok);
    if (!ok || index < 0 || index >= pictures.size())
        return {};
    return QStringLiteral(":/images/%1.svg").arg(pictures[index]);
}

} // namespace

QIcon ImageListIcon(const QString &ref)
{
    // Icons are looked up for every painted row: keep them once made.
    static QHash<QString, QIcon> cache;
    const auto found = cache.constFind(ref);
    if (found != cache.constEnd())
        return *found;
    const QString path = ResourcePath(ref);
    const QIcon icon = !path.isEmpty() && QFile::exists(path) ? QIcon(path) : QIcon();
    cache.insert(ref, icon);
    return icon;
}

QIcon ImageListIcon(const char *ref)
{
    return ref ? ImageListIcon(QString::fromLatin1(ref)) : QIcon();
}

QColor StatusColour(int imageIndex)
{
    static const QRgb colours[] = {0xFF808080, 0xFF1E90FF, 0xFFFFFF00, 0xFFFFA500, 0xFFFF0000, 0xFF32CD32};
    if (imageIndex < 0 || imageIndex > 5)
        return QColor::fromRgba(colours[0]);
    return QColor::fromRgba(colours[imageIndex]);
}
