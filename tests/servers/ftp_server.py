"""A local FTP server for the tests: pyftpdlib on 127.0.0.1, a free port printed as "port N".

Usage: ftp_server.py ROOT [--tls CERT KEY | --tls-noprot CERT KEY]

Users, all with the password "secret" and ROOT as their home:
  alice      an ordinary account
  cut        a download stops halfway and both connections drop, as when the network goes away
  stall      a download stops halfway and the connections stay open, saying nothing more
  trickle    a download sends four bytes, then waits 0.4 s, and so on: never silent for long
  drizzle    as trickle, sixteen bytes at a time: a transfer that lasts seconds, not minutes
  norename   may not rename anything
  noclobber  may not rename onto an existing name (as some servers do)
  racer      after each upload of a "*.part" file, while a file "race.count" beside it holds a
             number above 0, adds a task line to "tasks.tsv" there and counts down: another
             installation saving between this one's download and its rename
  nornto     may name a file to rename (RNFR) but every rename itself (RNTO) is refused
  stuckpart  may not rename a "*.part" file at all, nor anything onto an existing name
  nodelete   may not delete anything
  keeper     may not rename onto an existing name, nor delete anything
  waiter     after each upload of a "*.part" file, while a file "wait.hold" beside it exists,
             writes "wait.held" there and holds every further command of this user until a file
             "wait.go" appears there; then removes "wait.hold" and "wait.go" and goes on. A test
             can so let another installation run a whole save inside this one's (a forced order,
             no timing involved)
  coarse     MDTM answers with the seconds set to 00 (a server whose times are whole minutes)
  shortstore each uploaded "*.part" file is cut to half its size once received
  overtaker  right after each rename onto a name that is no "*.part" or "*.old", while a file
             "overtake.tsv" lies beside it, moves that file over the renamed one: another
             installation's rename landing just after this one's
  slowup     uploads are received at 16 KiB/s (plain server only)
  slowdown   downloads are sent at 16 KiB/s (plain server only)
With --tls the server asks for explicit TLS on the control and the data connections, so no
login or file crosses in clear. With --tls-noprot it offers TLS for the login but refuses to
protect the data connection (PROT P), and would carry files in clear.
"""
import os
import shutil
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


class HalfwayFaults:
    """Cuts or stalls a download at half the file for the users named after those faults."""

    def send(self, data):
        user = self.cmd_channel.username
        if not self.receive and user in ('trickle', 'drizzle'):
            return self._trickle(data, 4 if user == 'trickle' else 16)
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

    def _trickle(self, data, size):
        if getattr(self, '_trickle_paused', False):
            return 0
        n = super().send(data[:size])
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


# The folder in which each held "waiter" user waits for its "wait.go".
HELD = {}


class RenameRules:
    """The faults of renames, deletes, MDTM and received files, chosen by the user name."""

    def on_file_received(self, file):
        if not file.endswith('.part'):
            return
        if self.username == 'shortstore':
            with open(file, 'r+b') as f:
                f.truncate(os.path.getsize(file) // 2)
            return
        if self.username == 'waiter':
            folder = os.path.dirname(file)
            if os.path.exists(os.path.join(folder, 'wait.hold')):
                HELD[self.username] = folder
                with open(os.path.join(folder, 'wait.held'), 'w') as f:
                    f.write(os.path.basename(file))
            return
        if self.username != 'racer':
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

    def process_command(self, cmd, *args, **kwargs):
        folder = HELD.get(self.username)
        if folder is not None:
            if not os.path.exists(os.path.join(folder, 'wait.go')):
                self.ioloop.call_later(0.05, self.process_command, cmd, *args,
                                       _errback=self.handle_error, **kwargs)
                return
            del HELD[self.username]
            for name in ('wait.hold', 'wait.go'):
                os.remove(os.path.join(folder, name))
        return super().process_command(cmd, *args, **kwargs)

    def ftp_RNTO(self, path):
        source = self._rnfr
        refused = ((self.username in ('noclobber', 'keeper', 'stuckpart')
                    and self.fs.lexists(path))
                   or self.username == 'nornto'
                   or (self.username == 'stuckpart' and source and source.endswith('.part')))
        if refused:
            self._rnfr = None
            self.respond("553 Destination exists." if self.fs.lexists(path)
                         else "553 Renaming not allowed.")
            return
        result = super().ftp_RNTO(path)
        overtake = os.path.join(os.path.dirname(path), 'overtake.tsv')
        if (result and self.username == 'overtaker' and not path.endswith(('.part', '.old'))
                and os.path.exists(overtake)):
            os.replace(overtake, path)
        return result

    def ftp_MDTM(self, path):
        if self.username != 'coarse':
            return super().ftp_MDTM(path)
        if not self.fs.isfile(self.fs.realpath(path)):
            self.respond("550 %s is not retrievable" % self.fs.fs2ftp(path))
            return
        stamp = time.strftime("%Y%m%d%H%M", time.gmtime(self.fs.getmtime(path)))
        self.respond("213 %s00" % stamp)
        return path


class PlainDTP(HalfwayFaults, ThrottledDTPHandler):
    """Throttles the transfers of "slowup" and "slowdown"; everyone else runs at full speed."""

    def __init__(self, sock, cmd_channel):
        # Set before the base class sizes its buffers after the limits.
        self.read_limit = 16384 if cmd_channel.username == 'slowup' else 0
        self.write_limit = 16384 if cmd_channel.username == 'slowdown' else 0
        super().__init__(sock, cmd_channel)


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
    for user in ('alice', 'cut', 'stall', 'trickle', 'drizzle', 'noclobber', 'racer', 'nornto',
                 'stuckpart', 'waiter', 'coarse', 'shortstore', 'overtaker', 'slowup',
                 'slowdown'):
        authorizer.add_user(user, 'secret', root, perm='elradfmwMT')
    authorizer.add_user('norename', 'secret', root, perm='elradmwMT')
    for user in ('nodelete', 'keeper'):
        authorizer.add_user(user, 'secret', root, perm='elrafmwMT')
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
