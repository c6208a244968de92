"""A local CalDAV server for the tests: Radicale on 127.0.0.1, a free port printed as "port N"
once it answers.

Usage: caldav_server.py STORAGE_DIR [--xandikos | --tls CERT KEY]

Users (htpasswd, plain): alice / secret and bob / secret; each may use only the collections under
its own name (/alice/..., /bob/...). The storage lives in STORAGE_DIR.

With --tls it speaks HTTPS with that certificate and key (PEM files).

While a file STORAGE_DIR/stall-writes-after holds a number N, every PUT after the first N that
came since the file appeared waits until the file is gone (Radicale only): a client's time limit
then runs out while a write is known to be under way.

While a file STORAGE_DIR/refuse-puts holds lines "STATUS TEXT", a PUT whose path or body holds
TEXT is answered with that status instead (401 with a Basic challenge), and nothing is stored.
While a file STORAGE_DIR/garble-fetches exists, every calendar-multiget answer carries calendar
data that is no iCalendar ("BEGIN:VCALENDAR" becomes "BEGIN:GARBLED"), as a broken copy on the
server would. While a file STORAGE_DIR/fail-fetches holds a text, every member of a
calendar-multiget answer that holds it comes as a 500 of its own. All three Radicale only.

With --xandikos the server is Xandikos instead, a second implementation; it has no login of its
own (it expects a proxy in front for that) and takes any user and password.
"""
import io
import re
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


def inject_faults(storage):
    """Wraps Radicale's application with the refused writes and garbled fetches above."""
    refuse = os.path.join(storage, 'refuse-puts')
    garble = os.path.join(storage, 'garble-fetches')
    fail = os.path.join(storage, 'fail-fetches')
    member = re.compile(rb'<(\w+:)?response>.*?</(\w+:)?response>', re.S)
    href = re.compile(rb'<(?:\w+:)?href>([^<]*)</')
    base = server.Application

    def failed(text):
        def cut(m):
            if text not in m.group(0):
                return m.group(0)
            p = m.group(1) or b''
            return (b'<' + p + b'response><' + p + b'href>' + href.search(m.group(0)).group(1)
                    + b'</' + p + b'href><' + p + b'status>HTTP/1.1 500 Internal Server Error</'
                    + p + b'status></' + p + b'response>')
        return cut

    def refusal(path, body):
        try:
            with open(refuse, encoding='utf-8') as f:
                lines = f.read().splitlines()
        except OSError:
            return None
        for line in lines:
            status, _, text = line.partition(' ')
            if text and (text in path or text.encode('utf-8') in body):
                return int(status)
        return None

    class FaultyApplication(base):
        def __call__(self, environ, start_response):
            method = environ.get('REQUEST_METHOD')
            if method not in ('PUT', 'REPORT'):
                return super().__call__(environ, start_response)
            length = int(environ.get('CONTENT_LENGTH') or 0)
            body = environ['wsgi.input'].read(length) if length else b''
            environ['wsgi.input'] = io.BytesIO(body)
            if method == 'PUT':
                status = refusal(environ.get('PATH_INFO', ''), body)
                if status is not None:
                    headers = [('Content-Type', 'text/plain'), ('Content-Length', '7')]
                    if status == 401:
                        headers.append(('WWW-Authenticate', 'Basic realm="test"'))
                    start_response('%d Refused' % status, headers)
                    return [b'refused']
                return super().__call__(environ, start_response)
            try:
                with open(fail, 'rb') as f:
                    failing = f.read().strip()
            except OSError:
                failing = b''
            if b'calendar-multiget' not in body or not (os.path.exists(garble) or failing):
                return super().__call__(environ, start_response)
            answer = {}

            def keep(status, headers, exc_info=None):
                answer['status'], answer['headers'] = status, headers
                return lambda data: None

            data = b''.join(super().__call__(environ, keep))
            if os.path.exists(garble):
                data = data.replace(b'BEGIN:VCALENDAR', b'BEGIN:GARBLED')
            if failing:
                data = member.sub(failed(failing), data)
            headers = [(k, v) for k, v in answer['headers'] if k.lower() != 'content-length']
            headers.append(('Content-Length', str(len(data))))
            start_response(answer['status'], headers)
            return [data]

    server.Application = FaultyApplication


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
    inject_faults(storage)
    threading.Thread(target=announce_when_up, args=(port,), daemon=True).start()
    server.serve(configuration)


if __name__ == '__main__':
    main()
