#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

// The window's image lists. Only an entry's index matters to the code; the pictures are SVG in
// the resources under :/images.
enum class TImageList {
    Squares,  // imglistSquares: 0 gray, 1 blue, 2 yellow, 3 orange, 4 red, 5 green
    Tab,      // imglstTab: 0 check-list, 1 gear, 2 information bubble
    Menu,     // imglstMenu: 0 plus, 1 fan, 2 refresh, 3 disk, 4 cloud download, 5 upload,
              //   6 wizard hat, 7 crossed eye, 8 bin, 9 undo, 10 clock, 11 question mark
    NetIcons, // imglistNetIcons: 0 net load, 1 net save (both twice as wide as high),
              //   2 delete completed, 3 reload, 4 crossed bell, 5 power switch, 6 maximise
    Popup,    // imglstPopup: 0 clock, 1 fan, 2 check mark, 3 cross, 4 bin, 5 two sheets
};

int ImageCount(TImageList list);
// The resource path of an entry; empty when the index is out of range.
QString ImagePath(TImageList list, int index);
// The entry as an icon, sharp at any size; single-colour glyphs follow the palette. A null icon
// when the index is out of range.
QIcon ImageIcon(TImageList list, int index);

// A picture of icons/ outside the image lists by its file name ("eye", "lock"); null when absent.
QIcon NamedIcon(const QString &name);

QString LogoPath();
QIcon LogoIcon();

// The tutorial's pages in a language ("it", "en"; any other gets the English ones), 768 x 512
// PNG each, in the order shown. They are drawn from the real window by tools/screenshots.
QStringList TutorialPicturePaths(const QString &language);
