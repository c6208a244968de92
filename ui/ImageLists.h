#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The window's image lists (imglistSquares, imglstTab, imglstMenu, imglistNetIcons, imglstPopup)
// and the logo, as icons from the program's resources. `ref` is "list:index" or "logo"; an unknown
// reference gives a null icon.
QIcon ImageListIcon(const QString &ref);
QIcon ImageListIcon(const char *ref);

// The status colour of an ImageIndex (0 gray ... 5 green); any other value gives gray.
QColor StatusColour(int imageIndex);
