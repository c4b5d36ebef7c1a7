#!/usr/bin/python3
"""The other device in the tests: a small CalDAV client of its own (standard library only),
independent of Tembrola's code.

  dav_phone.py mkcalendar URL USER PASS [NAME]   make the calendar collection at URL
  dav_phone.py put URL USER PASS NAME.ics        create or overwrite URL/NAME.ics from stdin;
                                                 prints "HREF <path>" and "ETAG <etag>"
  dav_phone.py get URL USER PASS                 every item of the collection, one block each:
                                                 HREF <path> / ETAG <etag> / the ics lines / END-ITEM
  dav_phone.py delete URL USER PASS HREF         remove the item at HREF (a path)
Exit status 0 when the server did it, 1 otherwise (the answer on standard error).
"""
import base64
import http.client
import sys
import urllib.parse
import xml.etree.ElementTree as ET

DAV = "{DAV:}"
PROPFIND_ETAGS = (b'<?xml version="1.0" encoding="utf-8"?>'
                  b'<d:propfind xmlns:d="DAV:"><d:prop><d:getetag/><d:resourcetype/></d:prop></d:propfind>')


class Server:
    def __init__(self, url, user, password):
        parts = urllib.parse.urlsplit(url)
        self.host, self.port = parts.hostname, parts.port or 80
        self.path = parts.path if parts.path.endswith("/") else parts.path + "/"
        self.auth = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()

    def request(self, method, path, body=b"", headers=None):
        connection = http.client.HTTPConnection(self.host, self.port, timeout=30)
        all_headers = {"Authorization": self.auth}
        all_headers.update(headers or {})
        connection.request(method, path, body=body, headers=all_headers)
        answer = connection.getresponse()
        data = answer.read()
        connection.close()
        return answer.status, answer.getheader("ETag") or "", data

    def check(self, status, data, *wanted):
        if status not in wanted:
            sys.stderr.write(f"server answered {status}: {data.decode(errors='replace')}\n")
            sys.exit(1)


def mkcalendar(server, name="Tests"):
    body = ('<?xml version="1.0" encoding="utf-8"?>'
            '<c:mkcalendar xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav"><d:set><d:prop>'
            f'<d:displayname>{name}</d:displayname>'
            '<c:supported-calendar-component-set><c:comp name="VEVENT"/></c:supported-calendar-component-set>'
            '</d:prop></d:set></c:mkcalendar>').encode()
    status, _, data = server.request("MKCALENDAR", server.path, body, {"Content-Type": "application/xml"})
    server.check(status, data, 201)


def put(server, name):
    ics = sys.stdin.buffer.read()
    path = server.path + urllib.parse.quote(name)
    status, etag, data = server.request("PUT", path, ics, {"Content-Type": "text/calendar; charset=utf-8"})
    server.check(status, data, 200, 201, 204)
    print(f"HREF {path}\nETAG {etag}")


def get(server):
    status, _, data = server.request("PROPFIND", server.path, PROPFIND_ETAGS,
                                     {"Depth": "1", "Content-Type": "application/xml"})
    server.check(status, data, 207)
    for response in ET.fromstring(data).iter(DAV + "response"):
        href = urllib.parse.urlsplit(response.findtext(DAV + "href")).path
        if response.find(f".//{DAV}resourcetype/{DAV}collection") is not None:
            continue
        status, etag, ics = server.request("GET", href)
        server.check(status, ics, 200)
        print(f"HREF {href}\nETAG {etag}")
        for line in ics.decode().splitlines():
            print(line)
        print("END-ITEM")


def delete(server, href):
    status, _, data = server.request("DELETE", href)
    server.check(status, data, 200, 204)


def main():
    if len(sys.argv) < 5:
        sys.stderr.write(__doc__)
        sys.exit(2)
    command, server = sys.argv[1], Server(*sys.argv[2:5])
    rest = sys.argv[5:]
    if command == "mkcalendar":
        mkcalendar(server, *rest)
    elif command == "put" and len(rest) == 1:
        put(server, rest[0])
    elif command == "get":
        get(server)
    elif command == "delete" and len(rest) == 1:
        delete(server, rest[0])
    else:
        sys.stderr.write(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main()
