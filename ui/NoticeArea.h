#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// Notices over the task list that do not block: each a line of text, maybe a button that acts on
// it, and a close button. A notice stays until it is dismissed (or its button is pressed); a new
// notice with the same key replaces the earlier one. The area is as tall as its notices and hidden
// when there is none.
class TNoticeArea final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TNoticeArea)

public:
    enum class TKind { Information, Warning, Error };

    explicit TNoticeArea(QWidget *parent);

    void Show(const QString &key, const QString &text, TKind kind = TKind::Information,
              const QString &actionText = QString(), std::function<void()> action = {});
    void Dismiss(const QString &key);
    // The text of the notice with that key; empty when none is shown.
    QString Text(const QString &key) const;
    QStringList Keys() const;
    // The kind of the notice with that key (Information when none is shown).
    TKind Kind(const QString &key) const;

    // Keeps the area at the top of `target` (a sibling), as wide as it, as it moves and resizes.
    void Follow(QWidget *target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *Find(const QString &key) const;
    void Relayout();

    QVBoxLayout *m_layout;
    QWidget *m_target = nullptr;
};
