/*
 * Shows a glyph as button text when the font can draw it, and a picture otherwise.
 */
#include "ui/GlyphButton.h"

#include "resources/images/ImageResources.h"

#include <QFontMetrics>
#include <QToolButton>

bool FontHasGlyphs(const QToolButton *button, const QString &text)
{
    const QFontMetrics metrics(button->font());
    // Checked by code point: an emoji such as U+1F441 is two QChars, and neither half could be
    // looked up alone.
    for (const char32_t c : text.toUcs4()) {
        if (c == 0xFE0F) // the emoji presentation selector draws nothing itself
            continue;
        if (!metrics.inFontUcs4(c))
            return false;
    }
    return true;
}

void SetGlyphText(QToolButton *button, const QString &glyph, const QString &iconName)
{
    button->setText(glyph);
    button->setAccessibleName(glyph);
    if (FontHasGlyphs(button, glyph)) {
        // Removes the picture left by an earlier call.
        button->setIcon(QIcon());
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return;
    }
    button->setIcon(NamedIcon(iconName));
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
}
