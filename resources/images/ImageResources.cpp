/*
 * Turns an image list and an index, or a bare name, into a resource path and then into an icon. An
 * index is looked up in a fixed table of names, the name becomes a path, and the file's bytes go
 * to a TSvgIconEngine that the icon keeps. Failure travels the same way: a bad index gives an
 * empty path, and an empty or unreadable path gives a null icon, so callers get no error report.
 */
#include "resources/images/ImageResources.h"

#include "resources/images/SvgIconEngine.h"

#include <QFile>

#include <vector>

namespace {

// The position in a table is the index callers pass, so inserting or reordering entries changes
// which picture they get; the lists in the header have to match. The tables are static, so the
// returned reference stays valid after the call.
const std::vector<const char *> &Entries(TImageList list)
{
    static const std::vector<const char *> squares{"squares/0_gray",   "squares/1_blue",
                                                   "squares/2_yellow", "squares/3_orange",
                                                   "squares/4_red",    "squares/5_green"};
    static const std::vector<const char *> tab{"icons/checklist", "icons/gear", "icons/info"};
    static const std::vector<const char *> menu{"icons/plus",
                                                "icons/fan",
                                                "icons/refresh",
                                                "icons/disk",
                                                "icons/cloud_download",
                                                "icons/upload",
                                                "icons/wizard_hat",
                                                "icons/crossed_eye",
                                                "icons/bin",
                                                "icons/undo",
                                                "icons/clock",
                                                "icons/question"};
    static const std::vector<const char *> net{"icons/net_load",         "icons/net_save",
                                               "icons/delete_completed", "icons/reload",
                                               "icons/crossed_bell",     "icons/power",
                                               "icons/maximise"};
    static const std::vector<const char *> popup{"icons/clock", "icons/fan", "icons/check",
                                                 "icons/cross", "icons/bin", "icons/sheets"};
    switch (list) {
    case TImageList::Squares: return squares;
    case TImageList::Tab: return tab;
    case TImageList::Menu: return menu;
    case TImageList::NetIcons: return net;
    // Popup leaves the switch for the return below, which also serves a value outside the
    // enumerators.
    case TImageList::Popup: break;
    }
    return popup;
}

// Reads the whole file at once; the engine works from these bytes, so the file may close on
// return.
QIcon IconFromResource(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QIcon();
    return QIcon(new TSvgIconEngine(file.readAll())); // the icon owns its engine
}

} // namespace

int ImageCount(TImageList list)
{
    return int(Entries(list).size());
}

QString ImagePath(TImageList list, int index)
{
    const auto &entries = Entries(list);
    // The negative test must come before the cast to size_t, which would turn -1 into a huge
    // index. As an example, Tab with index 1 gives ":/images/icons/gear.svg".
    if (index < 0 || index >= int(entries.size()))
        return QString();
    return QStringLiteral(":/images/") + QLatin1String(entries[size_t(index)])
        + QStringLiteral(".svg");
}

QIcon ImageIcon(TImageList list, int index)
{
    return IconFromResource(ImagePath(list, index));
}

QIcon NamedIcon(const QString &name)
{
    return IconFromResource(QStringLiteral(":/images/icons/") + name + QStringLiteral(".svg"));
}

QString LogoPath()
{
    return QStringLiteral(":/images/logo.svg");
}

QIcon LogoIcon()
{
    return IconFromResource(LogoPath());
}

QStringList TutorialPicturePaths(const QString &language)
{
    // The match is exact, so "it_IT" gets the English pages. The paths are built without checking
    // that the files exist.
    const QString folder = language == QLatin1String("it") ? QStringLiteral("it")
                                                           : QStringLiteral("en");
    QStringList pages;
    for (int page = 1; page <= 4; ++page)
        pages << QStringLiteral(":/images/tutorial/%1/%2.png").arg(folder).arg(page);
    return pages;
}
