#!/usr/bin/python3
"""Loopback peers for the HTTP client tests.

  loopback_web.py server CERT KEY [--max-tls 1.1]   HTTPS service (plain HTTP when CERT is "-")
  loopback_web.py proxy USER PASS LOG               HTTP proxy with basic authentication

Each prints its port on the first line of standard output once it listens on 127.0.0.1.
"""
import base64
import email.parser
import email.policy
import http.server
import json
import select
import socket
import socketserver
import ssl
import sys
import threading
import warnings

# The old-peer service needs TLS 1.0 on purpose.
warnings.filterwarnings("ignore", category=DeprecationWarning)


class Service(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type="text/plain", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.do_POST()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        if self.path == "/echo":
            parts = []
            ctype = self.headers.get("Content-Type", "")
            if ctype.startswith("multipart/"):
                message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
                    b"Content-Type: " + ctype.encode() + b"\r\n\r\n" + body)
                for part in message.iter_parts():
                    parts.append({
                        "name": part.get_param("name", header="content-disposition"),
                        "filename": part.get_filename(),
                        "content_type": part.get("Content-Type"),
                        "data": base64.b64encode(part.get_payload(decode=True)).decode(),
                    })
            headers = {}
            for name, value in self.headers.items():
                headers.setdefault(name.lower(), []).append(value)
            report = {"method": self.command, "path": self.path, "headers": headers,
                      "order": [name.lower() for name in self.headers.keys()],
                      "body": base64.b64encode(body).decode(), "parts": parts}
            self.answer(200, json.dumps(report).encode(), "application/json")
        elif self.path == "/cookie":
            self.answer(200, b"ok", extra=[("Set-Cookie", "sesion=abc123; Path=/")])
        elif self.path == "/latin1":
            self.answer(200, "<r>Descripción año ÑANDÚ</r>".encode("latin-1"),
                        "text/xml;charset=ISO-8859-1")
        elif self.path == "/utf8":
            self.answer(200, "<r>año</r>".encode("utf-8"), "text/xml;charset=UTF-8")
        elif self.path == "/falla":
            self.answer(500, b"<error>interno</error>", "text/xml")
        else:
            self.answer(404, b"")


class ThreadingServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def serve(args):
    cert, key = args[0], args[1]
    server = ThreadingServer(("127.0.0.1", 0), Service)
    if cert != "-":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        if "--max-tls" in args:
            context.set_ciphers("DEFAULT:@SECLEVEL=0")
            context.minimum_version = ssl.TLSVersion.TLSv1
            context.maximum_version = {"1.0": ssl.TLSVersion.TLSv1,
                                       "1.1": ssl.TLSVersion.TLSv1_1}[args[args.index("--max-tls") + 1]]
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


def pipe(a, b):
    sockets = [a, b]
    try:
        while True:
            readable, _, _ = select.select(sockets, [], [])
            for s in readable:
                data = s.recv(65536)
                if not data:
                    return
                (b if s is a else a).sendall(data)
    except OSError:
        pass
    finally:
        a.close()
        b.close()


def proxy(args):
    user, password, log = args
    expected = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()
    lock = threading.Lock()

    class Proxy(socketserver.StreamRequestHandler):
        def handle(self):
            head = b""
            while b"\r\n\r\n" not in head:
                chunk = self.connection.recv(65536)
                if not chunk:
                    return
                head += chunk
            raw, rest = head.split(b"\r\n\r\n", 1)
            lines = raw.decode("latin-1").split("\r\n")
            method, target, version = lines[0].split(" ")
            fields = [line.split(":", 1) for line in lines[1:]]
            auth = [v.strip() for k, v in fields if k.lower() == "proxy-authorization"]
            with lock, open(log, "a") as f:
                f.write(f"{method} {target} {'auth' if auth == [expected] else 'noauth'}\n")
            if auth != [expected]:
                self.connection.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                                        b"Proxy-Authenticate: Basic realm=\"prueba\"\r\n"
                                        b"Content-Length: 0\r\n\r\n")
                return
            if method == "CONNECT":
                host, port = target.rsplit(":", 1)
                upstream = socket.create_connection((host, int(port)))
                self.connection.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                if rest:
                    upstream.sendall(rest)
            else:
                authority, _, path = target.split("://", 1)[1].partition("/")
                host, port = authority.rsplit(":", 1)
                upstream = socket.create_connection((host, int(port)))
                kept = [f"{k}:{v}" for k, v in fields if k.lower() != "proxy-authorization"]
                request = "\r\n".join([f"{method} /{path} {version}"] + kept) + "\r\n\r\n"
                upstream.sendall(request.encode("latin-1") + rest)
            pipe(self.connection, upstream)

    server = ThreadingServer(("127.0.0.1", 0), Proxy)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    {"server": serve, "proxy": proxy}[sys.argv[1]](sys.argv[2:])
