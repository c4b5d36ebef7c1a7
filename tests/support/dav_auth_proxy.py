#!/usr/bin/python3
"""Basic authentication in front of a CalDAV server that has none (Xandikos) for the tests.

Usage: dav_auth_proxy.py LISTEN_PORT BACKEND_PORT USER PASSWORD
Listens on 127.0.0.1:LISTEN_PORT, answers 401 unless the request carries Basic credentials
for USER and PASSWORD, and forwards everything else unchanged to 127.0.0.1:BACKEND_PORT.
Standard library only.
"""
import base64
import hmac
import http.client
import http.server
import sys

HOP_HEADERS = {"date", "server", "connection", "keep-alive", "transfer-encoding", "authorization", "proxy-connection", "upgrade"}


def make_handler(backend_port, expected):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def _reply(self, status, headers, body):
            self.send_response(status)
            for name, value in headers:
                if name.lower() not in HOP_HEADERS and name.lower() != "content-length":
                    self.send_header(name, value)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

        def _forward(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            given = self.headers.get("Authorization", "")
            if not hmac.compare_digest(given.encode(), expected.encode()):
                self._reply(401, [("WWW-Authenticate", 'Basic realm="tests"'),
                                  ("Content-Type", "text/plain")], b"who are you?\n")
                return
            headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_HEADERS}
            connection = http.client.HTTPConnection("127.0.0.1", backend_port, timeout=30)
            try:
                connection.request(self.command, self.path, body=body, headers=headers)
                answer = connection.getresponse()
                self._reply(answer.status, answer.getheaders(), answer.read())
            except OSError as error:
                self._reply(502, [("Content-Type", "text/plain")], str(error).encode())
            finally:
                connection.close()

        def __getattr__(self, name):
            if name.startswith("do_"):
                return self._forward
            raise AttributeError(name)

    return Handler


def main():
    listen_port, backend_port, user, password = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
    expected = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", listen_port), make_handler(backend_port, expected))
    server.daemon_threads = True
    server.serve_forever()


if __name__ == "__main__":
    main()
