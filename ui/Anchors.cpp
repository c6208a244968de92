/*
 * Keeps child widgets placed relative to their parent's sides while the parent is resized.
 * SetAnchors records a child's geometry and margins once and hands them to an event filter on the
 * parent, which works out each place afresh from those design values, so rounding never builds up
 * over many resizes.
 */
#include "ui/Anchors.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace {

struct TAnchored {
    // Becomes null when the child is deleted, and Apply then skips the entry.
    QPointer<QWidget> child;
    bool left, top, right, bottom, centre;
    QRect design;    // the child's design geometry
    int rightMargin; // distance from the parent's right side at design size
    int bottomMargin;
};

// One filter per parent; it re-places the anchored children whenever the parent is resized.
class TAnchorFilter final : public QObject
{
public:
    explicit TAnchorFilter(QWidget *parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("TAnchorFilter"));
        parent->installEventFilter(this);
    }

    void Add(const TAnchored &a) { m_children.push_back(a); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            Apply(static_cast<QWidget *>(watched)->size());
        // False lets the parent still handle its own resize.
        return false;
    }

private:
    void Apply(const QSize &size)
    {
        for (const TAnchored &a : m_children) {
            if (!a.child)
                continue;
            QRect r = a.design;
            if (a.centre) {
                r.moveTo((size.width() - r.width()) / 2, (size.height() - r.height()) / 2);
            } else {
                // Say the design width is 400 and the child has x 10 and width 100, so rightMargin
                // is 290. At width 500, "LR" gives width 200, while "R" alone gives x 110. qMax
                // stops a small parent from making the size negative.
                if (a.left && a.right)
                    r.setWidth(qMax(0, size.width() - a.design.x() - a.rightMargin));
                else if (a.right)
                    r.moveLeft(size.width() - a.rightMargin - a.design.width());
                if (a.top && a.bottom)
                    r.setHeight(qMax(0, size.height() - a.design.y() - a.bottomMargin));
                else if (a.bottom)
                    r.moveTop(size.height() - a.bottomMargin - a.design.height());
            }
            a.child->setGeometry(r);
        }
    }

    std::vector<TAnchored> m_children;
};

} // namespace

void SetAnchors(QWidget *child, const QString &anchors, const QSize &parentDesignSize)
{
    QWidget *parent = child->parentWidget();
    if (!parent)
        return;
    TAnchored a;
    a.child = child;
    a.left = anchors.contains(QLatin1Char('L'));
    a.top = anchors.contains(QLatin1Char('T'));
    a.right = anchors.contains(QLatin1Char('R'));
    a.bottom = anchors.contains(QLatin1Char('B'));
    a.centre = anchors.contains(QLatin1Char('C'));
    if (!a.centre && !a.right && !a.bottom)
        return; // left/top: the place never changes
    // The child must already have its design geometry here, as later places are derived from it.
    a.design = child->geometry();
    // QRect::right() is x + width - 1, hence the extra 1.
    a.rightMargin = parentDesignSize.width() - a.design.right() - 1;
    a.bottomMargin = parentDesignSize.height() - a.design.bottom() - 1;
    TAnchorFilter *filter = nullptr;
    for (QObject *o : parent->children()) {
        if (o->objectName() == QLatin1String("TAnchorFilter")
            && (filter = dynamic_cast<TAnchorFilter *>(o)))
            break;
    }
    // The parent owns the filter, and later calls for its other children find and share it.
    if (!filter)
        filter = new TAnchorFilter(parent);
    filter->Add(a);
}
