"""A local HTTPS server for the tests: serves the files of ROOT on 127.0.0.1 from a free port,
printed as "port N". Missing files answer 404. A request for PATH answers a redirect (302) to the
address held in the file PATH.redirect when that exists. /stream answers a body of 4 MiB without a
length, ended by closing the connection.

Usage: https_server.py ROOT CERT KEY
       https_server.py ROOT --plain      (the same over plain HTTP)
"""
import functools
import http.server
import os
import ssl
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path != '/stream':
            return super().do_GET()
        self.send_response(200)
        self.send_header('Connection', 'close')
        self.end_headers()
        try:
            for _ in range(64):
                self.wfile.write(b'x' * 65536)
        except OSError:
            pass
        self.close_connection = True

    def send_head(self):
        target = self.translate_path(self.path) + '.redirect'
        if os.path.isfile(target):
            with open(target) as f:
                location = f.read().strip()
            self.send_response(302)
            self.send_header('Location', location)
            self.send_header('Content-Length', '0')
            self.end_headers()
            return None
        return super().send_head()


def main():
    root = sys.argv[1]
    server = http.server.ThreadingHTTPServer(
        ('127.0.0.1', 0), functools.partial(QuietHandler, directory=root))
    if sys.argv[2:3] != ['--plain']:
        cert, key = sys.argv[2:4]
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print('port', server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
