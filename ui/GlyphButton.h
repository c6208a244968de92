#pragma once

#include <QString>

class QToolButton;

// Gives a button a one-character text (an emoji such as "👁"). When the button's font, with its
// fallbacks, has no picture for it, the button shows our picture `iconName` (a file of
// icons/) instead; the text stays the button's text for tests and screen readers.
void SetGlyphText(QToolButton *button, const QString &glyph, const QString &iconName);

// Whether the font of `button` draws every character of `text`.
bool FontHasGlyphs(const QToolButton *button, const QString &text);
