"""A local FTP server for the tests: pyftpdlib on 127.0.0.1, a free port printed as "port N".

Usage: ftp_server.py ROOT [--tls CERT KEY]

Users, all with the password "secret" and ROOT as their home:
  alice  an ordinary account
  cut    a download stops halfway and both connections drop, as when the network goes away
  stall  a download stops halfway and the connections stay open, saying nothing more
With --tls the server asks for explicit TLS on the control and the data connections, so no
login or file crosses in clear.
"""
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


class HalfwayFaults:
    """Cuts or stalls a download at half the file for the users named after those faults."""

    def send(self, data):
        user = self.cmd_channel.username
        if self.receive or user not in ('cut', 'stall') or self.file_obj is None:
            return super().send(data)
        half = os.fstat(self.file_obj.fileno()).st_size // 2
        sent = getattr(self, '_halfway_sent', 0)
        if sent >= half:
            if user == 'cut':
                self.cmd_channel.close()
                self.close()
            else:
                self.modify_ioloop_events(self.ioloop.READ)
            return 0
        n = super().send(data[:half - sent])
        self._halfway_sent = sent + (n or 0)
        return n

    def use_sendfile(self):
        return False


class PlainDTP(HalfwayFaults, DTPHandler):
    pass


def make_handler(tls):
    if not tls:
        class Handler(FTPHandler):
            dtp_handler = PlainDTP
        return Handler

    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

    class TlsDTP(HalfwayFaults, TLS_DTPHandler):
        # curl starts the data connection's handshake before the transfer is set up here; the
        # stock handler would take that early read for a dead channel and close it.
        def readable(self):
            if self._ssl_accepting:
                return True
            return super().readable()

    class Handler(TLS_FTPHandler):
        dtp_handler = TlsDTP
        certfile = tls[0]
        keyfile = tls[1]
        tls_control_required = True
        tls_data_required = True
    return Handler


def main():
    root = sys.argv[1]
    tls = None
    if len(sys.argv) >= 5 and sys.argv[2] == '--tls':
        tls = (sys.argv[3], sys.argv[4])
    authorizer = DummyAuthorizer()
    for user in ('alice', 'cut', 'stall'):
        authorizer.add_user(user, 'secret', root, perm='elradfmwMT')
    handler = make_handler(tls)
    handler.authorizer = authorizer
    # The stock server waits 3 s before refusing a login, as long as the client's reply time-out.
    handler.auth_failed_timeout = 0.2
    server = FTPServer(('127.0.0.1', 0), handler)
    print('port', server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == '__main__':
    import logging
    logging.basicConfig(level=logging.WARNING)
    main()
