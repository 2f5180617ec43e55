#!/usr/bin/env python3
"""A local HTTPS server for the updater's tests.

It makes its own certificate authority and server certificate with openssl in --dir, serves the
files of --dir/files (read at each request, so a test may write them after the start), answers
the paths listed in --dir/routes.json in the way given there, appends one JSON line per request
to --dir/requests.log, and writes the port it listens on to --dir/port once it is ready.

routes.json maps a path to {"status": 302, "location": "...", "file": "name", "no_length": true,
"chunk_delay": seconds between the four parts of a slowly sent body}.
"""

import argparse
import http.server
import json
import os
import ssl
import subprocess
import time


def make_certificates(folder, names):
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *curve, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Updater Test CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *curve, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost")
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        ext.write("subjectAltName=" + names + "\n"
                  "basicConstraints=CA:FALSE\n"
                  "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-days", "2", "-extfile", "server.ext", "-out", "server.pem")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    folder = ""

    def log_message(self, *args):
        pass

    def record(self):
        entry = {"method": self.command, "path": self.path,
                 "headers": {name.lower(): value for name, value in self.headers.items()}}
        with open(os.path.join(self.folder, "requests.log"), "a") as log:
            log.write(json.dumps(entry) + "\n")

    def route(self):
        try:
            with open(os.path.join(self.folder, "routes.json")) as routes:
                return json.load(routes).get(self.path, {})
        except FileNotFoundError:
            return {}

    def do_GET(self):
        self.record()
        route = self.route()
        name = route.get("file", self.path.lstrip("/"))
        path = os.path.join(self.folder, "files", name)
        body = b""
        status = route.get("status")
        if status is None:
            if "/" not in name and os.path.isfile(path):
                status = 200
                with open(path, "rb") as source:
                    body = source.read()
            else:
                status = 404
        self.send_response(status)
        if "location" in route:
            self.send_header("Location", route["location"])
        if route.get("no_length"):
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        delay = route.get("chunk_delay")
        if delay is None:
            self.wfile.write(body)
            return
        # Slowly, in four parts, so that a client sees the body arrive in pieces.
        step = max(1, -(-len(body) // 4))
        for start in range(0, len(body), step):
            self.wfile.write(body[start:start + step])
            self.wfile.flush()
            time.sleep(delay)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--names", default="DNS:localhost,IP:127.0.0.1")
    options = parser.parse_args()
    folder = os.path.abspath(options.dir)
    os.makedirs(os.path.join(folder, "files"), exist_ok=True)
    make_certificates(folder, options.names)

    Handler.folder = folder
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)

    port_file = os.path.join(folder, "port")
    with open(port_file + ".tmp", "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
