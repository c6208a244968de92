"""A local FTP server for the tests: pyftpdlib on 127.0.0.1, a free port printed as "port N".

Usage: ftp_server.py ROOT [--tls CERT KEY | --tls-noprot CERT KEY]

Users, all with the password "secret" and ROOT as their home:
  alice      an ordinary account
  cut        a download stops halfway and both connections drop, as when the network goes away
  stall      a download stops halfway and the connections stay open, saying nothing more
  trickle    a download sends four bytes, then waits 0.4 s, and so on: never silent for long
  norename   may not rename anything
  noclobber  may not rename onto an existing name (as some servers do)
  racer      after each upload of a "*.part" file, while a file "race.count" beside it holds a
             number above 0, adds a task line to "tasks.tsv" there and counts down: another
             installation saving between this one's download and its rename
With --tls the server asks for explicit TLS on the control and the data connections, so no
login or file crosses in clear. With --tls-noprot it offers TLS for the login but refuses to
protect the data connection (PROT P), and would carry files in clear.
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
        if not self.receive and user == 'trickle':
            return self._trickle(data)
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

    def _trickle(self, data):
        if getattr(self, '_trickle_paused', False):
            return 0
        n = super().send(data[:4])
        self._trickle_paused = True
        self.modify_ioloop_events(self.ioloop.READ)

        def resume():
            self._trickle_paused = False
            if not self._closed:
                self.modify_ioloop_events(self.ioloop.WRITE)
        self.ioloop.call_later(0.4, resume, _errback=self.handle_error)
        return n

    def use_sendfile(self):
        return False


class RenameRules:
    """Refuses a rename onto an existing name for the user "noclobber"; the "racer" changes the
    task file under an upload."""

    def on_file_received(self, file):
        if self.username != 'racer' or not file.endswith('.part'):
            return
        folder = os.path.dirname(file)
        counter = os.path.join(folder, 'race.count')
        if not os.path.exists(counter):
            return
        with open(counter) as f:
            left = int(f.read().strip() or 0)
        if left <= 0:
            return
        with open(counter, 'w') as f:
            f.write(str(left - 1))
        with open(os.path.join(folder, 'tasks.tsv'), 'ab') as f:
            f.write(('3\tRacer %d\t07/04/2026\t\t\n' % left).encode())

    def ftp_RNTO(self, path):
        if self.username == 'noclobber' and self.fs.lexists(path):
            self._rnfr = None
            self.respond("553 Destination exists.")
            return
        return super().ftp_RNTO(path)


class PlainDTP(HalfwayFaults, DTPHandler):
    pass


def make_handler(tls, protect_data=True):
    if not tls:
        class Handler(RenameRules, FTPHandler):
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

    class Handler(RenameRules, TLS_FTPHandler):
        dtp_handler = TlsDTP
        certfile = tls[0]
        keyfile = tls[1]
        tls_control_required = True
        tls_data_required = protect_data

        def ftp_PROT(self, line):
            if not protect_data and line.upper() == 'P':
                self.respond('534 Protection level P is not available.')
                return
            return super().ftp_PROT(line)
    return Handler


def main():
    root = sys.argv[1]
    tls = None
    if len(sys.argv) >= 5 and sys.argv[2] in ('--tls', '--tls-noprot'):
        tls = (sys.argv[3], sys.argv[4])
    authorizer = DummyAuthorizer()
    for user in ('alice', 'cut', 'stall', 'trickle', 'noclobber', 'racer'):
        authorizer.add_user(user, 'secret', root, perm='elradfmwMT')
    authorizer.add_user('norename', 'secret', root, perm='elradmwMT')
    handler = make_handler(tls, protect_data=sys.argv[2:3] != ['--tls-noprot'])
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
