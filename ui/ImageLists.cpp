/*
 * Resolves short text references such as "imglstMenu:10" to icons and keeps each one after its
 * first use. ImageListIcon asks the cache, then MakeIcon, which splits the reference and finds the
 * list by name.
 */
#include "ui/ImageLists.h"

#include "resources/images/ImageResources.h"

#include <QHash>

namespace {

bool ListOf(const QString &name, TImageList *list)
{
    static const QHash<QString, TImageList> lists = {
        {QStringLiteral("imglistSquares"), TImageList::Squares},
        {QStringLiteral("imglstTab"), TImageList::Tab},
        {QStringLiteral("imglstMenu"), TImageList::Menu},
        {QStringLiteral("imglistNetIcons"), TImageList::NetIcons},
        {QStringLiteral("imglstPopup"), TImageList::Popup},
    };
    const auto found = lists.constFind(name);
    if (found == lists.constEnd())
        return false;
    *list = *found;
    return true;
}

QIcon MakeIcon(const QString &ref)
{
    if (ref == QLatin1String("logo"))
        return LogoIcon();
    // "imglstMenu:10" has its colon at 10, giving the list "imglstMenu" and index 10. Without a
    // colon the position is -1 and the reference is refused below, even if it is a number.
    const int colon = ref.indexOf(QLatin1Char(':'));
    TImageList list;
    bool ok = false;
    const int index = ref.mid(colon + 1).toInt(&ok);
    if (colon < 0 || !ok || !ListOf(ref.left(colon), &list))
        return {};
    return ImageIcon(list, index);
}

} // namespace

QIcon ImageListIcon(const QString &ref)
{
    // Icons are asked for on every painted row: make each once.
    static QHash<QString, QIcon> cache;
    const auto found = cache.constFind(ref);
    if (found != cache.constEnd())
        return *found;
    const QIcon icon = MakeIcon(ref);
    // Null icons are stored too, so a wrong reference is parsed only once.
    cache.insert(ref, icon);
    return icon;
}

QIcon ImageListIcon(const char *ref)
{
    return ref ? ImageListIcon(QString::fromLatin1(ref)) : QIcon();
}

QColor StatusColour(int imageIndex)
{
    static const QRgb colours[] = {0xFF808080, 0xFF1E90FF, 0xFFFFFF00,
                                   0xFFFFA500, 0xFFFF0000, 0xFF32CD32};
    // The upper bound is the last index of the array above; change both together.
    if (imageIndex < 0 || imageIndex > 5)
        return QColor::fromRgba(colours[0]);
    return QColor::fromRgba(colours[imageIndex]);
}
