"""A local CalDAV server for the tests: Radicale on 127.0.0.1, a free port printed as "port N"
once it answers.

Usage: caldav_server.py STORAGE_DIR [--xandikos | --tls CERT KEY]

Users (htpasswd, plain): alice / secret and bob / secret; each may use only the collections under
its own name (/alice/..., /bob/...). The storage lives in STORAGE_DIR.

With --tls it speaks HTTPS with that certificate and key (PEM files).

While a file STORAGE_DIR/stall-writes-after holds a number N, every PUT after the first N that
came since the file appeared waits until the file is gone (Radicale only): a client's time limit
then runs out while a write is known to be under way.

With --xandikos the server is Xandikos instead, a second implementation; it has no login of its
own (it expects a proxy in front for that) and takes any user and password.
"""
import os
import signal
import socket
import subprocess
import sys
import threading
import time

from radicale import config, server


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def announce_when_up(port):
    for _ in range(300):
        try:
            with socket.create_connection(('127.0.0.1', port), timeout=0.2):
                print('port %d' % port, flush=True)
                return
        except OSError:
            time.sleep(0.05)


def stall_writes(storage):
    """Wraps Radicale's application so that writes wait while the stall file says so."""
    flag = os.path.join(storage, 'stall-writes-after')
    lock = threading.Lock()
    seen = {'puts': 0}
    base = server.Application

    class StallingApplication(base):
        def __call__(self, environ, start_response):
            if environ.get('REQUEST_METHOD') == 'PUT':
                try:
                    with open(flag) as f:
                        after = int(f.read().strip() or '0')
                except (OSError, ValueError):
                    after = None
                    with lock:
                        seen['puts'] = 0
                if after is not None:
                    with lock:
                        seen['puts'] += 1
                        held = seen['puts'] > after
                    for _ in range(600):  # at most 30 s
                        if not held or not os.path.exists(flag):
                            break
                        time.sleep(0.05)
            return super().__call__(environ, start_response)

    server.Application = StallingApplication


def run_xandikos(storage):
    port = free_port()
    child = subprocess.Popen([sys.executable, '-m', 'xandikos.web', '-d', storage,
                              '-l', '127.0.0.1', '-p', str(port), '--autocreate',
                              '--current-user-principal', '/alice/'],
                             stdout=subprocess.DEVNULL)
    signal.signal(signal.SIGTERM, lambda *_: (child.terminate(), sys.exit(0)))
    announce_when_up(port)
    child.wait()


def main():
    storage = os.path.abspath(sys.argv[1])
    os.makedirs(storage, exist_ok=True)
    if '--xandikos' in sys.argv[2:]:
        run_xandikos(storage)
        return
    users = os.path.join(storage, 'users')
    with open(users, 'w') as f:
        f.write('alice:secret\nbob:secret\n')
    port = free_port()
    configuration = config.load()
    server_config = {'hosts': '127.0.0.1:%d' % port}
    if '--tls' in sys.argv[2:]:
        at = sys.argv.index('--tls')
        server_config.update({'ssl': 'True', 'certificate': sys.argv[at + 1],
                              'key': sys.argv[at + 2]})
    configuration.update({
        'server': server_config,
        'auth': {'type': 'htpasswd', 'htpasswd_filename': users,
                 'htpasswd_encryption': 'plain', 'delay': '0'},
        'storage': {'filesystem_folder': os.path.join(storage, 'collections')},
        'rights': {'type': 'owner_only'},
        'logging': {'level': 'warning'},
    }, 'tests', privileged=True)
    stall_writes(storage)
    threading.Thread(target=announce_when_up, args=(port,), daemon=True).start()
    server.serve(configuration)


if __name__ == '__main__':
    main()
