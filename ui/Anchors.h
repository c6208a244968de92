#pragma once

#include <QSize>
#include <QString>

class QWidget;

// Keeps a child at fixed distances from the sides of its parent named by `anchors` (letters L, T,
// R, B; "C" keeps it centred), measured at the parent's design size. A side anchored on both ends
// stretches the child; a child anchored only right (bottom) moves with that side.
void SetAnchors(QWidget *child, const QString &anchors, const QSize &parentDesignSize);
