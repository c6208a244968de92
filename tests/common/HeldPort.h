#pragma once

#include <QHostAddress>
#include <QString>
#include <QTcpSocket>

// A local port that refuses connections for as long as this object lives: it is bound, so no
// other program (or test) gets it, and never listens, so a connection to it is refused at once.
// A port that was listened on and closed again may be taken by anyone in the meantime.
class THeldPort
{
public:
    THeldPort()
    {
        // Without address sharing, so a listener with SO_REUSEADDR cannot bind it either.
        m_bound = m_socket.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
    }
    THeldPort(const THeldPort &) = delete;
    THeldPort &operator=(const THeldPort &) = delete;

    bool isHeld() const { return m_bound && m_socket.localPort() != 0; }
    quint16 port() const { return m_socket.localPort(); }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

private:
    QTcpSocket m_socket;
    bool m_bound = false;
};
