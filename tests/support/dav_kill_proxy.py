#!/usr/bin/python3
"""Runs a program against a CalDAV server through a proxy that kills it once a PUT is stored.

Usage: dav_kill_proxy.py LISTEN_PORT BACKEND_PORT N PROGRAM [ARG...]
Listens on 127.0.0.1:LISTEN_PORT and forwards every request unchanged to
127.0.0.1:BACKEND_PORT. When the backend has answered the N-th PUT with success, the program
gets SIGKILL before it sees the answer. Prints "killed" or "finished STATUS" and exits 0.
Standard library only.
"""
import http.client
import http.server
import os
import signal
import subprocess
import sys
import threading

HOP_HEADERS = {"date", "server", "connection", "keep-alive", "transfer-encoding", "proxy-connection", "upgrade"}


def make_handler(backend_port, limit, state):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def _forward(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_HEADERS}
            connection = http.client.HTTPConnection("127.0.0.1", backend_port, timeout=30)
            try:
                connection.request(self.command, self.path, body=body, headers=headers)
                answer = connection.getresponse()
                data = answer.read()
            finally:
                connection.close()
            if self.command == "PUT" and 200 <= answer.status < 300:
                with state["lock"]:
                    state["puts"] += 1
                    if state["puts"] == limit:
                        state["killed"] = True
                        os.kill(state["child"].pid, signal.SIGKILL)
                        self.close_connection = True
                        return
            self.send_response(answer.status)
            for name, value in answer.getheaders():
                if name.lower() not in HOP_HEADERS and name.lower() != "content-length":
                    self.send_header(name, value)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def __getattr__(self, name):
            if name.startswith("do_"):
                return self._forward
            raise AttributeError(name)

    return Handler


def main():
    listen_port, backend_port, limit = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    state = {"lock": threading.Lock(), "puts": 0, "killed": False, "child": None}
    server = http.server.ThreadingHTTPServer(("127.0.0.1", listen_port), make_handler(backend_port, limit, state))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    with state["lock"]:
        state["child"] = subprocess.Popen(sys.argv[4:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    status = state["child"].wait()
    server.shutdown()
    print("killed" if state["killed"] else f"finished {status}")


if __name__ == "__main__":
    main()
