"""End-to-end harness: the real program on a display of the test's own, with local web servers.

A test starts servers (HTTP or HTTPS on 127.0.0.1) that serve pages from a dict and record every
request, starts the program with TESSIVAR_TARGET_URL pointing at one of them, and waits for the
pages to report back: a page reports with report(data) (see REPORT_SCRIPT), which POSTs JSON to
its own server's /report.

    with Server(pages={"/app": page("...")}) as server, Program(binary, server.url("")) as program:
        assert server.wait_for_request("/app?platform=linux")
        reports = server.wait_for_reports(1)

The web origin (https://<web host>, default port 443) needs port 443: run_in_private_network()
moves the test into a network namespace of its own, where loopback's ports belong to the test
alone, so parallel runs cannot collide. For the same reason every test starts its own Xvfb
(start_private_display()): the pointer and keyboard that one test drives are not another's.
"""

import argparse
import atexit
import ctypes
import http.server
import json
import os
import select
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77  # ctest's SKIP_RETURN_CODE for these tests

# Gives a page report(data): a POST of JSON to its own server, answered with nothing.
REPORT_SCRIPT = """<script>
function report(data) {
  return fetch("/report", { method: "POST", headers: { "content-type": "application/json" },
                            body: JSON.stringify(data) });
}
</script>"""


def page(body, title="e2e"):
    """An HTML page with report() available to its scripts."""
    return ("text/html; charset=utf-8",
            f"<!doctype html><html><head><meta charset='utf-8'><title>{title}</title>"
            f"{REPORT_SCRIPT}</head><body>{body}</body></html>")


def skip(why):
    print("skipped:", why)
    sys.exit(SKIP)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_until(condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return condition()


class _QuietServer(http.server.ThreadingHTTPServer):
    """Says nothing of a client that went away mid-answer, as a page does when it navigates."""

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            super().handle_error(request, client_address)


class Server:
    """Serves `pages` ({path without query: (content type, text)}) and records what it is asked.

    requests: every request line's path (with its query), in order.
    first_asked: for each path asked for (without its query), when it was first asked, in
    CLOCK_MONOTONIC nanoseconds.
    reports: every JSON body POSTed to /report, in order.
    """

    def __init__(self, pages, port=0, certificate=None, host_name="127.0.0.1"):
        self.pages = pages
        self.requests = []
        self.first_asked = {}
        self.reports = []
        self.host_name = host_name
        self._lock = threading.Lock()
        self._server = _QuietServer(("127.0.0.1", port), self._handler())
        self.port = self._server.server_address[1]
        self.scheme = "https" if certificate else "http"
        if certificate:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(certificate)  # the certificate file holds its key as well
            self._server.socket = context.wrap_socket(self._server.socket, server_side=True)

    def _handler(self):
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                path = self.path.split("?", 1)[0]
                with server._lock:
                    server.requests.append(self.path)
                    server.first_asked.setdefault(path, time.monotonic_ns())
                entry = server.pages.get(path)
                if entry is None:
                    return self._send(404, "text/plain", b"not found")
                content_type, text = entry
                self._send(200, content_type, text.encode())

            def do_POST(self):
                length = int(self.headers.get("content-length", "0"))
                body = self.rfile.read(length)
                if self.path == "/report":
                    with server._lock:
                        server.reports.append(json.loads(body or b"null"))
                self._send(204, "text/plain", b"")

            def _send(self, status, content_type, body):
                self.send_response(status)
                self.send_header("content-type", content_type)
                self.send_header("content-length", str(len(body)))
                self.send_header("cache-control", "no-store")
                self.end_headers()
                self.wfile.write(body)

        return Handler

    def url(self, path):
        default = {"http": 80, "https": 443}[self.scheme]
        port = "" if self.port == default else f":{self.port}"
        return f"{self.scheme}://{self.host_name}{port}{path}"

    def forget(self):
        """Forgets what it was asked and told, for the next run against the same server."""
        with self._lock:
            self.requests.clear()
            self.first_asked.clear()
            self.reports.clear()

    def wait_for_request(self, path, timeout=20):
        return wait_until(lambda: path in self.requests, timeout)

    def wait_for_reports(self, count, timeout=20):
        wait_until(lambda: len(self.reports) >= count, timeout)
        with self._lock:
            return list(self.reports)

    def __enter__(self):
        threading.Thread(target=self._server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()


class Program:
    """The program under test, with a profile of its own and TESSIVAR_TARGET_URL set.

    It runs in a process group of its own, so stopping it also ends the web engine's helper
    processes that it started.
    """

    def __init__(self, binary, target_url, extra_env=None, args=(), prepare_home=None):
        self.home = tempfile.mkdtemp(prefix="weft-e2e-home-")
        if prepare_home:
            prepare_home(self.home)
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update({"HOME": self.home, "TESSIVAR_TARGET_URL": target_url})
        env.update(extra_env or {})
        self.output = open(os.path.join(self.home, "output.txt"), "w+")
        self.process = subprocess.Popen([binary, *args], env=env, stdout=self.output, stderr=subprocess.STDOUT,
                                        start_new_session=True)

    def running(self):
        return self.process.poll() is None

    def output_text(self):
        self.output.flush()
        with open(self.output.name) as text:
            return text.read()

    def stop(self):
        if self.running():
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        try:  # helpers that outlived the program
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        self.output.close()
        shutil.rmtree(self.home, ignore_errors=True)


def install_recording_handler(home, schemes, record):
    """Makes a recording script the desktop's default handler for the address schemes in the
    profile at `home`: every address it is asked to open is appended to `record`, one a line, and
    nothing else is started."""
    applications = os.path.join(home, ".local", "share", "applications")
    config = os.path.join(home, ".config")
    os.makedirs(applications)
    os.makedirs(config, exist_ok=True)
    handler = os.path.join(home, "record-address")
    with open(handler, "w") as script:
        script.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{record}'\n")
    os.chmod(handler, 0o755)
    mime_types = [f"x-scheme-handler/{scheme}" for scheme in schemes]
    with open(os.path.join(applications, "weft-e2e-recorder.desktop"), "w") as entry:
        entry.write("[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
                    f"Exec={handler} %u\nMimeType={';'.join(mime_types)};\n")
    with open(os.path.join(config, "mimeapps.list"), "w") as defaults:
        defaults.write("[Default Applications]\n")
        defaults.writelines(f"{mime_type}=weft-e2e-recorder.desktop\n" for mime_type in mime_types)


def read_lines(path):
    try:
        with open(path) as lines:
            return lines.read().splitlines()
    except FileNotFoundError:
        return []


def start_private_display(timeout=30):
    """Starts an Xvfb for this test alone, on a display number that the server picks itself from
    those free, and points DISPLAY at it for this process and everything it starts. The server
    ends with this process, however that ends."""
    if not shutil.which("Xvfb"):
        skip("Xvfb is needed for a display of the test's own")
    ready_read, ready_write = os.pipe()
    log = tempfile.TemporaryFile(mode="w+")
    # Without -noreset the server starts over whenever its last client leaves, and a program that
    # connects meanwhile, as the next one of a test may, finds no display.
    server = subprocess.Popen(["Xvfb", "-displayfd", str(ready_write), "-screen", "0", "1600x1000x24",
                               "-nolisten", "tcp", "-noreset"],
                              pass_fds=[ready_write], stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                              preexec_fn=_end_with_parent)
    os.close(ready_write)
    atexit.register(_stop_display, server, log)
    # Xvfb writes the display's number and a newline once it takes connections, and closes the
    # pipe if it gives up.
    try:
        number = _read_line(ready_read, timeout)
    finally:
        os.close(ready_read)
    if not number.isdigit():
        log.seek(0)
        raise RuntimeError(f"Xvfb did not start (exit status {server.poll()}): {log.read().strip()}")
    os.environ["DISPLAY"] = f":{number}"
    os.environ.pop("WAYLAND_DISPLAY", None)  # GTK would rather use that one


def _end_with_parent():
    """In the child, before it runs: asks the kernel to send it SIGTERM when its parent dies, so
    no test leaves a display behind when it is killed."""
    pr_set_pdeathsig = 1
    ctypes.CDLL(None, use_errno=True).prctl(pr_set_pdeathsig, signal.SIGTERM)


def _read_line(descriptor, timeout):
    """The first line read from `descriptor` within `timeout` seconds, without its newline; what
    came before the end of the input or of the time, if no whole line did."""
    text = b""
    deadline = time.monotonic() + timeout
    while not text.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([descriptor], [], [], remaining)[0]:
            break
        piece = os.read(descriptor, 64)
        if not piece:
            break
        text += piece
    return text.decode().strip()


def _stop_display(server, log):
    server.terminate()
    try:
        server.wait(timeout=5)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()
    log.close()


def screenshot(path):
    """The whole screen, as ImageMagick's import sees it."""
    if not shutil.which("import"):
        return False
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return subprocess.run(["import", "-window", "root", path], check=False).returncode == 0


def xdotool(*args):
    """Runs xdotool, which drives the display's real pointer and keyboard, and gives back what it
    printed."""
    done = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=30)
    if done.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(map(str, args))}: {done.stderr.strip()}")
    return done.stdout.strip()


def require_xdotool():
    if not shutil.which("xdotool"):
        skip("xdotool is needed to press keys and click")


def focus_window(title, timeout=20):
    """Waits for the visible window of this exact title and gives it the keyboard focus; gives
    back its id. Without a window manager, focus is only what X's input focus says."""
    window = wait_until(lambda: _visible_window(title), timeout)
    if not window:
        raise RuntimeError(f"no visible window titled {title!r}")
    xdotool("windowfocus", "--sync", window)
    return window


def _visible_window(title):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           capture_output=True, text=True)
    return found.stdout.split()[0] if found.stdout.split() else None


def press_keys(window, keys):
    """Presses a key combination such as "ctrl+u" in a window, as a user would."""
    xdotool("windowfocus", "--sync", window)
    xdotool("key", "--clearmodifiers", keys)


def click_at(x, y, modifiers=()):
    """Clicks the primary button at a point of the screen with the given modifier keys held
    ("ctrl", "shift", "alt")."""
    xdotool("mousemove", "--sync", x, y)
    for key in modifiers:
        xdotool("keydown", key)
    try:
        xdotool("click", 1)
    finally:
        for key in reversed(modifiers):
            xdotool("keyup", key)


def web_origin_options(description):
    """The arguments of a test of the web origin's pages: the program, the certificate its test
    build trusts and the web host. Also moves the test into a private network, where it may take
    ports 443 and 80, and starts its display there."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--certificate", required=True, help="PEM with the certificate and its key")
    parser.add_argument("--web-host", required=True)
    options = parser.parse_args()
    run_in_private_network()
    start_private_display()
    return options


def run_in_private_network():
    """Re-runs this script in a network namespace of its own (loopback up and the default
    route), once."""
    if os.environ.get("WEFT_E2E_PRIVATE_NETWORK") == "1":
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        # Without a default route the web engine reports being offline, and the start page waits.
        subprocess.run(["ip", "route", "add", "default", "dev", "lo"], check=True)
        return
    if not shutil.which("unshare") or not shutil.which("ip"):
        skip("unshare and ip are needed for a private loopback")
    if subprocess.run(["unshare", "--net", "true"], capture_output=True).returncode != 0:
        skip("no permission for a network namespace (run as root)")
    env = dict(os.environ, WEFT_E2E_PRIVATE_NETWORK="1")
    sys.exit(subprocess.run(["unshare", "--net", sys.executable, *sys.argv], env=env).returncode)


class Checks:
    """Collects failed expectations so that one run reports all of them."""

    def __init__(self):
        self.failures = []

    def expect(self, condition, what):
        print(("ok   " if condition else "FAIL ") + what)
        if not condition:
            self.failures.append(what)

    def expect_running(self, program):
        """Expects the program to be still running; shows its output when anything has failed."""
        self.expect(program.running(), "the program keeps running")
        if self.failures:
            print(program.output_text())

    def finish(self):
        if self.failures:
            print(f"{len(self.failures)} expectation(s) failed")
            sys.exit(1)
        print("all expectations met")
