#!/usr/bin/python3
"""Loopback peers for the HTTP client tests.

  loopback_web.py server CERT KEY [--max-tls 1.1]   HTTPS service (plain HTTP when CERT is "-")
  loopback_web.py proxy USER PASS LOG               HTTP proxy with basic authentication
  loopback_web.py rade CERT KEY LOG                 HTTPS service answering like RADE
  loopback_web.py relay LOG                         plain HTTP service answering like the relay

The HTTPS service answers /hang by reading the request and never answering, /stream with a
body that never ends, /trickle with one byte every fifth of a second, /entity with a document
whose internal entities would grow into gigabytes.

The RADE and relay peers decide by the document's own number (IdOriginal, DocIdOriginal):
one holding RECHAZO is refused, NOXML gets an answer that is not XML, INCOMPLETA (RADE) an
acceptance without "Imagen", DOBLE (relay) a refusal then an acceptance, SINREF (relay) an
acceptance without "Referencias", SINNUMERO (relay) one without the image number, HANG no
answer at all, STREAM an answer without end, ENTITY an answer with a growing internal entity,
SLOW an acceptance after half a second; any other is accepted. A document whose signature does
not verify (xmlsec1, with the certificate it carries) is refused. Each request is logged as one
JSON line in LOG, with the document's number and how many requests carried it so far.

Each prints its port on the first line of standard output once it listens on 127.0.0.1.
"""
import base64
import email.parser
import hashlib
import io
import os
import subprocess
import tempfile
import zipfile
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape
import email.policy
import http.server
import json
import select
import socket
import socketserver
import ssl
import sys
import threading
import time
import warnings

# The old-peer service needs TLS 1.0 on purpose.
warnings.filterwarnings("ignore", category=DeprecationWarning)


class Service(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body leave in two writes; without this a kept-alive connection waits for
    # the client's delayed acknowledgement before the body.
    disable_nagle_algorithm = True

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

    def hang(self):
        """Reads nothing more and answers nothing until the client gives up."""
        try:
            while self.connection.recv(1):
                pass
        except OSError:
            pass
        self.close_connection = True

    def stream(self, pause=0.0, chunk=b"<a>" + b"x" * 65536 + b"</a>"):
        """An answer whose body never ends (no length: it would end when the connection does)."""
        self.close_connection = True
        try:
            self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
                             b"Connection: close\r\n\r\n<r>")
            while True:
                self.wfile.write(chunk)
                self.wfile.flush()
                if pause:
                    time.sleep(pause)
        except OSError:
            pass

    def do_GET(self):
        self.do_POST()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        if self.path == "/hang":
            self.hang()
        elif self.path == "/stream":
            self.stream()
        elif self.path == "/trickle":
            self.stream(0.2, b"x")
        elif self.path == "/entity":
            self.answer(200, ENTITY_ANSWER.encode(), "text/xml")
        elif self.path == "/echo":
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


# Nine levels of ten: a gigabyte of "lol" from a few hundred bytes.
ENTITY_ANSWER = ('<?xml version="1.0"?><!DOCTYPE r [<!ENTITY l0 "lol">' + "".join(
    '<!ENTITY l%d "%s">' % (n, ("&l%d;" % (n - 1)) * 10) for n in range(1, 10)) +
    ']><Respuesta><ErrorId>0</ErrorId><Imagen>&l9;</Imagen></Respuesta>')

SOAP_ENV = "http://schemas.xmlsoap.org/soap/envelope/"
DSIG = "http://www.w3.org/2000/09/xmldsig#"
RADE_NS = "urn:WSRadeIntf-IWSRade"
DAE_NS = "http://www.aduanas.gub.uy/LUCIA/DAE"


COUNTS = {}


def log_line(log, lock, record, document=None):
    with lock, open(log, "a") as f:
        if document is not None:
            COUNTS[document] = COUNTS.get(document, 0) + 1
            record["document"] = document
            record["count"] = COUNTS[document]
        f.write(json.dumps(record) + "\n")


def misbehave(handler, number):
    """The answers of a service gone wrong; True when one was given."""
    if "HANG" in number:
        handler.hang()
    elif "STREAM" in number:
        handler.stream()
    elif "SLOW" in number:
        time.sleep(0.5)
        return False
    else:
        return False
    return True


def signed(document, root):
    """Whether the document's last signature verifies with the certificate it carries."""
    node = root.find("{%s}Signature//{%s}X509Certificate" % (DSIG, DSIG))
    if node is None or not node.text:
        return False
    der = base64.b64decode("".join(node.text.split()))
    with tempfile.TemporaryDirectory() as folder:
        pem = os.path.join(folder, "cert.pem")
        signed_file = os.path.join(folder, "signed.xml")
        with open(pem, "w") as f:
            f.write(ssl.DER_cert_to_PEM_cert(der))
        with open(signed_file, "wb") as f:
            f.write(b'<?xml version="1.0" encoding="ISO-8859-1"?>\n' + document)
        xpath = ("/*/*[local-name()='Signature' and "
                 "namespace-uri()='http://www.w3.org/2000/09/xmldsig#'][last()]")
        result = subprocess.run(["xmlsec1", "--verify", "--trusted-pem", pem,
                                 "--node-xpath", xpath, signed_file], capture_output=True)
        return result.returncode == 0


def rade_answer(dae, document):
    """The answer document of "Add" for a DAE-RADE element."""
    def text(path):
        node = dae.find(path)
        return None if node is None else (node.text or "")
    problems = [name for name, want in (("CodigoIntercambio", "SubirDocumentoRADE"),
                                        ("Objeto/TipoArchivo", "tif"))
                if text(name) != want]
    if dae.tag != "DAE-RADE" or not signed(document, dae) or text("Objeto/ContenidoBase64") is None:
        problems.append("estructura")
    if problems:
        return "<Respuesta><ErrorId>99</ErrorId><ErrorDsc>DAE-RADE invalido: %s</ErrorDsc></Respuesta>" % ", ".join(problems)
    number = text("Objeto/IdOriginal")
    if "RECHAZO" in number:
        return "<Respuesta><ErrorId>12</ErrorId><ErrorDsc>Documento rechazado por RADE</ErrorDsc></Respuesta>"
    if "INCOMPLETA" in number:
        return "<Respuesta><ErrorId>0</ErrorId><ErrorDsc></ErrorDsc></Respuesta>"
    if "ENTITY" in number:
        return ENTITY_ANSWER
    content = base64.b64decode(text("Objeto/ContenidoBase64"))
    return ("<Respuesta><ErrorId>0</ErrorId><ErrorDsc></ErrorDsc><Imagen>RADE-%s</Imagen>"
            "<Hash>%s</Hash></Respuesta>" % (number, hashlib.md5(content).hexdigest()))


def rade(args):
    cert, key, log = args
    lock = threading.Lock()

    class Rade(Service):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            record = {"path": self.path, "soapaction": self.headers.get("SOAPAction"),
                      "content_type": self.headers.get("Content-Type"),
                      "crlf": body.endswith(b"\r\n")}
            try:
                envelope = ET.fromstring(body.decode("latin-1"))
                data = envelope.find("{%s}Body/{%s}Add/Data" % (SOAP_ENV, RADE_NS))
                dae = list(data)[0]
                record["id"] = (dae.find("Objeto/IdOriginal").text or "")
            except Exception as error:  # a request the service cannot read
                record["error"] = str(error)
                log_line(log, lock, record)
                self.answer(400, b"")
                return
            log_line(log, lock, record, record["id"])
            if self.path != "/ws/rade.exe/soap/IWSRade":
                self.answer(404, b"")
                return
            if misbehave(self, record["id"]):
                return
            if "NOXML" in record["id"]:
                self.answer(200, b"servicio en mantenimiento", "text/html")
                return
            # The signed document as it was inserted into "Data".
            start = body.index(b"<DAE-RADE")
            end = body.index(b"</DAE-RADE>") + len(b"</DAE-RADE>")
            result = rade_answer(dae, body[start:end])
            reply = ('<?xml version="1.0"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="%s" '
                     'xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
                     'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\r\n'
                     '<SOAP-ENV:Body><NS1:AddResponse xmlns:NS1="%s">'
                     '<return xsi:type="xsd:string">%s</return></NS1:AddResponse>'
                     '</SOAP-ENV:Body></SOAP-ENV:Envelope>' % (SOAP_ENV, RADE_NS, escape(result)))
            self.answer(200, reply.encode("latin-1"), "text/xml")

    server = ThreadingServer(("127.0.0.1", 0), Rade)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


def item(tipo, codigo, descripcion, ayuda=None, referencias=None):
    parts = ["<Respuesta><Tipo>%s</Tipo><Codigo>%s</Codigo><Descripcion>%s</Descripcion>"
             % (tipo, codigo, escape(descripcion))]
    if ayuda is not None:
        parts.append("<Ayuda>%s</Ayuda>" % escape(ayuda))
    if referencias is not None:
        parts.append("<Referencias>")
        for name, value in referencias:
            parts.append("<Referencia><Codigo>%s</Codigo><Valor>%s</Valor></Referencia>"
                         % (name, value))
        parts.append("</Referencias>")
    parts.append("</Respuesta>")
    return "".join(parts)


def relay_answer(dae, document):
    if dae.tag != "{%s}DAE" % DAE_NS:
        return [item("S", "I002", "No hay Root")]
    if dae.findtext("{%s}CodigoIntercambio" % DAE_NS) != "ImagenDNA":
        return [item("S", "I003", "No se encontro tag de Codigo de Intercambio")]
    if not signed(document.strip(), dae):
        return [item("S", "I009", "No hay Certificado en Xml de Declaracion")]
    number = dae.findtext("{%s}Objeto/{%s}Imagen/{%s}DocIdOriginal" % (DAE_NS, DAE_NS, DAE_NS)) or ""
    refusal = item("E", "IM05", "Documento rechazado: imagen ilegible", "Escanee a 200 dpi")
    accepted = item("I", "IM00", "Imagen recibida", None,
                    [("FechaRecepcion", "2026-12-14"), ("NumeroDeImagen", "DNA-" + number)])
    if "RECHAZO" in number:
        return [refusal]
    if "DOBLE" in number:
        return [refusal, accepted]
    if "SINREF" in number:
        return [item("I", "IM00", "Imagen recibida")]
    if "SINNUMERO" in number:
        return [item("I", "IM00", "Imagen recibida", None, [("FechaRecepcion", "2026-12-14")])]
    return [accepted]


def relay(args):
    # "relay LOG" over plain HTTP, "relay CERT KEY LOG" over TLS.
    cert, key, log = args if len(args) == 3 else (None, None, args[0])
    lock = threading.Lock()

    class Relay(Service):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            ctype = self.headers.get("Content-Type", "")
            record = {"path": self.path, "user_agent": self.headers.get("User-Agent"),
                      "parts": []}
            dae = None
            document = b""
            try:
                message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
                    b"Content-Type: " + ctype.encode() + b"\r\n\r\n" + body)
                for part in message.iter_parts():
                    name = part.get_param("name", header="content-disposition")
                    payload = part.get_payload(decode=True)
                    record["parts"].append({"name": name, "filename": part.get_filename(),
                                            "content_type": part.get("Content-Type"),
                                            "value": payload.decode("latin-1") if name == "upload" else None})
                    if name == "userfile":
                        archive = zipfile.ZipFile(io.BytesIO(payload))
                        record["entries"] = archive.namelist()
                        document = archive.read("IMAGEN.xml")
                        record["crlf"] = document.endswith(b"\r\n")
                        dae = ET.fromstring(document.decode("latin-1"))
            except Exception as error:
                record["error"] = str(error)
            number = "" if dae is None else (dae.findtext(
                "{%s}Objeto/{%s}Imagen/{%s}DocIdOriginal" % (DAE_NS, DAE_NS, DAE_NS)) or "")
            log_line(log, lock, record, number)
            if "NOXML" in number:
                self.answer(200, b"")
                return
            if misbehave(self, number):
                return
            if "ENTITY" in number:
                self.answer(200, ENTITY_ANSWER.replace("Respuesta>", "DAERespuesta>").encode(),
                            "text/xml")
                return
            items = ([item("S", "I001", "Xml no tiene elemento de nivel 0")] if dae is None
                     else relay_answer(dae, document))
            reply = ('<?xml version="1.0" encoding="ISO-8859-1"?><DAERespuesta><Respuestas>%s'
                     '</Respuestas></DAERespuesta>' % "".join(items))
            self.answer(200, reply.encode("latin-1"), "text/xml")

    server = ThreadingServer(("127.0.0.1", 0), Relay)
    if cert is not None:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


def follow_parent():
    """Ends the peer with the test that started it, even when the test aborts: an orphan would
    keep CTest's output pipe open until the suite's time-out."""
    parent = os.getppid()

    def watch():
        while os.getppid() == parent:
            threading.Event().wait(0.5)
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()


if __name__ == "__main__":
    follow_parent()
    {"server": serve, "proxy": proxy, "rade": rade, "relay": relay}[sys.argv[1]](sys.argv[2:])
