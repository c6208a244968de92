/*
 * Stacks keyed notices in a vertical layout and places the whole area over a followed widget. The
 * layout is the only list of notices: lookups read the key stored as a property on each row, and
 * the layout's count decides whether the area is visible. Show and Dismiss both end in Relayout
 * when they change the rows, and the event filter calls it when the target moves or resizes.
 */
#include "ui/NoticeArea.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const char kKeyProperty[] = "noticeKey";
} // namespace

TNoticeArea::TNoticeArea(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("NoticeArea"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    hide();
}

void TNoticeArea::Show(const QString &key, const QString &text, TKind kind,
                       const QString &actionText, std::function<void()> action)
{
    // Keeps keys unique; a replaced notice goes to the bottom of the stack, not to its old place.
    Dismiss(key);
    auto *notice = new QWidget(this);
    notice->setObjectName(QStringLiteral("notice_") + key);
    notice->setProperty(kKeyProperty, key);
    notice->setAttribute(Qt::WA_StyledBackground);
    notice->setProperty("noticeKind", int(kind));
    notice->setStyleSheet(kind == TKind::Error
                              ? QStringLiteral("QWidget { background: #fdecea; color: #611a15; }")
                              : kind == TKind::Warning
                              ? QStringLiteral("QWidget { background: #fff4e5; color: #5f3700; }")
                              : QStringLiteral("QWidget { background: #e8f1fb; color: #0b3d6e; }"));
    auto *row = new QHBoxLayout(notice);
    row->setContentsMargins(6, 3, 3, 3);
    auto *label = new QLabel(text, notice);
    label->setObjectName(QStringLiteral("lblNotice"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label, 1);
    if (action) {
        auto *button = new QPushButton(actionText, notice);
        button->setObjectName(QStringLiteral("btnNoticeAction"));
        connect(button, &QPushButton::clicked, this, [this, key, action] {
            // Dismissed before the action runs, so a notice the action shows under the same key is
            // not removed again.
            Dismiss(key);
            action();
        });
        row->addWidget(button);
    }
    auto *close = new QToolButton(notice);
    close->setObjectName(QStringLiteral("btnDismissNotice"));
    close->setText(QStringLiteral("×"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this, key] { Dismiss(key); });
    row->addWidget(close, 0, Qt::AlignTop);
    m_layout->addWidget(notice);
    Relayout();
}

void TNoticeArea::Dismiss(const QString &key)
{
    if (QWidget *notice = Find(key)) {
        // Taken out of the layout at once, so Find and Relayout no longer count it although the
        // widget still exists.
        m_layout->removeWidget(notice);
        notice->hide();
        // Deletion waits for the event loop because the click being handled may come from a button
        // inside this notice.
        notice->deleteLater();
        Relayout();
    }
}

QString TNoticeArea::Text(const QString &key) const
{
    const QWidget *notice = Find(key);
    const auto *label = notice ? notice->findChild<QLabel *>(QStringLiteral("lblNotice")) : nullptr;
    return label ? label->text() : QString();
}

QStringList TNoticeArea::Keys() const
{
    QStringList keys;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget *w = m_layout->itemAt(i)->widget())
            keys << w->property(kKeyProperty).toString();
    return keys;
}

TNoticeArea::TKind TNoticeArea::Kind(const QString &key) const
{
    const QWidget *notice = Find(key);
    return notice ? TKind(notice->property("noticeKind").toInt()) : TKind::Information;
}

QWidget *TNoticeArea::Find(const QString &key) const
{
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget *w = m_layout->itemAt(i)->widget();
            w && w->property(kKeyProperty).toString() == key)
            return w;
    return nullptr;
}

void TNoticeArea::Follow(QWidget *target)
{
    // Held as a plain pointer, so the target must outlive its use here. Its geometry is applied
    // unmapped, which is why it has to be a sibling.
    m_target = target;
    target->installEventFilter(this);
    Relayout();
}

bool TNoticeArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        Relayout();
    return QWidget::eventFilter(watched, event);
}

void TNoticeArea::Relayout()
{
    if (m_layout->count() == 0) {
        hide();
        return;
    }
    // Without a target the area spans the top of its parent.
    const QRect over = m_target ? m_target->geometry() : parentWidget()->rect();
    // Wrapped text needs more height in a narrower area, so the height is worked out from the
    // target's width; the size hint steps in when the layout gives no positive height.
    const int height = m_layout->totalHeightForWidth(over.width());
    setGeometry(over.x(), over.y(), over.width(),
                height > 0 ? height : m_layout->sizeHint().height());
    show();
    // Brings the area above siblings that were raised since the last layout.
    raise();
}
