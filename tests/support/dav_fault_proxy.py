#!/usr/bin/python3
"""Runs a program against a CalDAV server through a proxy that makes it behave as other servers do.

Usage: dav_fault_proxy.py LISTEN_PORT BACKEND_PORT MODES PROGRAM [ARG...]
Listens on 127.0.0.1:LISTEN_PORT and forwards every request to 127.0.0.1:BACKEND_PORT, changed
as MODES (comma-separated, "none" for none) says:
  weak      every ETag (header and DAV:getetag) is sent weak, W/"...", as a compressing proxy
            makes them; an If-Match that is itself weak is answered 412, as servers compare it
            strongly; a strong one is passed on.
  forbid    every PUT and DELETE is answered 403 (a calendar shared read-only).
  readonly  as forbid, and DAV:current-user-privilege-set says read only.
  full      every PUT is answered 507 with the text "Over quota"; DELETE is passed on.
The program's standard output and error are its own; the proxy exits with its status.
Standard library only.
"""
import http.client
import http.server
import re
import subprocess
import sys
import threading

HOP_HEADERS = {"date", "server", "connection", "keep-alive", "transfer-encoding", "proxy-connection", "upgrade"}
GETETAG = re.compile(rb"(<(?:[\w-]+:)?getetag(?:\s[^>]*)?>)\s*(&quot;|\")")
PRIVILEGES = re.compile(rb"<((?:[\w-]+:)?)current-user-privilege-set(\s[^>]*)?(/>|>.*?</(?:[\w-]+:)?current-user-privilege-set>)",
                        re.S)


def make_handler(backend_port, modes):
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
            self.wfile.write(body)

        def _forward(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            writes = self.command in ("PUT", "DELETE")
            if writes and ("forbid" in modes or "readonly" in modes):
                return self._reply(403, [("Content-Type", "text/plain")], b"Forbidden")
            if self.command == "PUT" and "full" in modes:
                return self._reply(507, [("Content-Type", "text/plain")], b"Over quota")
            if "weak" in modes and (self.headers.get("If-Match") or "").startswith("W/"):
                return self._reply(412, [("Content-Type", "text/plain")], b"Precondition Failed")
            headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_HEADERS}
            connection = http.client.HTTPConnection("127.0.0.1", backend_port, timeout=30)
            try:
                connection.request(self.command, self.path, body=body, headers=headers)
                answer = connection.getresponse()
                data = answer.read()
            finally:
                connection.close()
            answer_headers = answer.getheaders()
            if "weak" in modes:
                answer_headers = [(n, "W/" + v if n.lower() == "etag" and not v.startswith("W/") else v)
                                  for n, v in answer_headers]
                data = GETETAG.sub(lambda m: m.group(1) + b"W/" + m.group(2), data)
            if "readonly" in modes:
                data = PRIVILEGES.sub(lambda m: b"<" + m.group(1) + b"current-user-privilege-set><" + m.group(1) +
                                      b"privilege><" + m.group(1) + b"read/></" + m.group(1) + b"privilege></" +
                                      m.group(1) + b"current-user-privilege-set>", data)
            self._reply(answer.status, answer_headers, data)

        def __getattr__(self, name):
            if name.startswith("do_"):
                return self._forward
            raise AttributeError(name)

    return Handler


def main():
    listen_port, backend_port = int(sys.argv[1]), int(sys.argv[2])
    modes = set(sys.argv[3].split(","))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", listen_port), make_handler(backend_port, modes))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    status = subprocess.call(sys.argv[4:])
    server.shutdown()
    sys.exit(status)


if __name__ == "__main__":
    main()
