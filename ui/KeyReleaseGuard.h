#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

// Lets a key's release reach a control only when that control saw the key's press. A dialog or
// panel that closes on a key's press hands the keyboard back to the window, and the release of
// that same key would otherwise act there as a key of its own (Return confirming a dialog would
// also run the list's Return). Installed on the application; it watches every window of it.
class TKeyReleaseGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TKeyReleaseGuard)

public:
    explicit TKeyReleaseGuard(QObject *parent);
    ~TKeyReleaseGuard() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TPress {
        QPointer<QObject> receiver;
        int key;
    };
    std::vector<TPress> m_presses; // presses not yet released, oldest first
};
