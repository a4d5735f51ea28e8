"""A slow path to a TLS server: a second network namespace behind a delaying hub.

The kernel here has no netem, so the delay is made in user space: one TUN device in the
caller's network namespace and one in a namespace of the link's own, joined by a thread per
direction that hands every packet on after half the round trip. The caller's namespace keeps
its loopback, display and bus sockets; only what it sends to `server_address` crosses the
hub. Sockets that `listen` opens live in the far namespace, so a server thread in the
caller's own process serves over the slow path.

`TestAuthority` makes a certificate authority and a server certificate for the far address
with openssl, and `trust` has the system bundle accept it, in a mount namespace of its own (GnuTLS, and
so WebKit, read that file); Chromium takes `spki_hash` through
--ignore-certificate-errors-spki-list.

Needs root (namespaces, TUN, a bind mount):

    unshare -mn bash -c 'ip link set lo up && python3 bench/startup/slow_link.py --rtt-ms 150'

run alone, it serves a small page over TLS and fetches it through the link, printing the
time of the TCP and the TLS handshakes. Standard library only.
"""

import argparse
import base64
import collections
import contextlib
import ctypes
import fcntl
import hashlib
import os
import pathlib
import select
import socket
import ssl
import struct
import subprocess
import tempfile
import threading
import time

_CLONE_NEWNET = 0x40000000
_CLONE_NEWNS = 0x00020000
_TUNSETIFF = 0x400454CA
_IFF_TUN = 0x0001
_IFF_NO_PI = 0x1000
_SYSTEM_BUNDLE = pathlib.Path("/etc/ssl/certs/ca-certificates.crt")

CLIENT_ADDRESS = "10.203.0.1"
SERVER_ADDRESS = "10.203.0.2"


def _open_tun(name):
    tun = os.open("/dev/net/tun", os.O_RDWR | os.O_CLOEXEC)
    fcntl.ioctl(tun, _TUNSETIFF, struct.pack("16sH", name.encode(), _IFF_TUN | _IFF_NO_PI))
    os.set_blocking(tun, False)
    return tun


def _opens_connection(packet):
    """Whether an IPv4 packet is a TCP SYN without ACK: a connection's first packet."""
    if len(packet) < 20 or packet[0] >> 4 != 4 or packet[9] != socket.IPPROTO_TCP:
        return False
    flags_at = (packet[0] & 0x0F) * 4 + 13
    return len(packet) > flags_at and packet[flags_at] & 0x12 == 0x02


def _delay(source, target, one_way, stop, syns):
    """Hands every packet read from `source` to `target` `one_way` seconds later, in order,
    noting in `syns` when each connection's first packet arrived."""
    queue = collections.deque()
    while not stop.is_set():
        timeout = 0.2 if not queue else max(0.0, queue[0][0] - time.monotonic())
        readable, _, _ = select.select([source], [], [], timeout)
        if readable:
            with contextlib.suppress(BlockingIOError):
                while True:
                    packet = os.read(source, 65536)
                    arrived = time.monotonic()
                    if syns is not None and _opens_connection(packet):
                        syns.append(arrived)
                    queue.append((arrived + one_way, packet))
        now = time.monotonic()
        while queue and queue[0][0] <= now:
            with contextlib.suppress(OSError):  # a full or downed device drops, as a wire would
                os.write(target, queue.popleft()[1])


class SlowLink:
    """The far namespace at `server_address`, `rtt_ms` away, while the link is open."""

    def __init__(self, rtt_ms=150):
        self.rtt_ms = rtt_ms
        self.server_address = SERVER_ADDRESS
        self.device = f"slow{os.getpid() % 100000}"
        self._libc = ctypes.CDLL(None, use_errno=True)
        self._stop = threading.Event()
        self._threads = []
        self._fds = []
        self._syns = []
        # A process that only holds the far namespace; it ends with the link.
        self._holder = subprocess.Popen(["unshare", "--net", "--", "sleep", "infinity"])
        try:
            self._far = f"/proc/{self._holder.pid}/ns/net"
            self._wait_for_namespace()
            near = _open_tun(self.device)
            self._fds.append(near)
            far = self.in_far_namespace(lambda: _open_tun(self.device))
            self._fds.append(far)
            self._ip(["addr", "add", f"{CLIENT_ADDRESS}/30", "dev", self.device])
            self._ip(["link", "set", self.device, "up"])
            self._ip(["link", "set", "lo", "up"], far=True)
            self._ip(["addr", "add", f"{SERVER_ADDRESS}/30", "dev", self.device], far=True)
            self._ip(["link", "set", self.device, "up"], far=True)
            one_way = rtt_ms / 2000.0
            for source, target, syns in ((near, far, self._syns), (far, near, None)):
                thread = threading.Thread(target=_delay, args=(source, target, one_way, self._stop, syns),
                                          daemon=True)
                thread.start()
                self._threads.append(thread)
        except BaseException:
            self.close()
            raise

    def _wait_for_namespace(self):
        mine = os.stat("/proc/self/ns/net").st_ino
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            with contextlib.suppress(OSError):
                if os.stat(self._far).st_ino != mine:
                    return
            time.sleep(0.005)
        raise RuntimeError("the far network namespace did not come up")

    def _ip(self, arguments, far=False):
        prefix = ["nsenter", f"--net={self._far}"] if far else []
        subprocess.run([*prefix, "ip", *arguments], check=True)

    def in_far_namespace(self, work):
        """work()'s result, run on a thread that has entered the far namespace: what it opens
        (sockets, devices) stays there."""
        result = {}

        def enter_and_work():
            try:
                with open(self._far, "rb") as namespace:
                    if self._libc.setns(namespace.fileno(), _CLONE_NEWNET) != 0:
                        raise OSError(ctypes.get_errno(), "setns")
                result["value"] = work()
            except BaseException as failure:  # handed to the caller's thread
                result["error"] = failure

        thread = threading.Thread(target=enter_and_work)
        thread.start()
        thread.join()
        if "error" in result:
            raise result["error"]
        return result["value"]

    def listen(self, port, backlog=64):
        """A TCP socket listening on server_address:port in the far namespace."""

        def open_listener():
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            listener.bind((self.server_address, port))
            listener.listen(backlog)
            return listener

        return self.in_far_namespace(open_listener)

    def syn_times(self):
        """time.monotonic() of every connection opened towards the far side so far, at the
        moment its SYN reached the hub (the sender's side of the link): a capture's first
        SYN without a capture tool."""
        return list(self._syns)

    def far_command(self, argv):
        """argv run in the far namespace (a server of another program, a capture)."""
        return ["nsenter", f"--net={self._far}", *argv]

    def close(self):
        self._stop.set()
        for thread in self._threads:
            thread.join()
        for descriptor in self._fds:
            os.close(descriptor)
        self._fds = []
        self._holder.kill()
        self._holder.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class TestAuthority:
    """A certificate authority made for this run and a certificate it signed for `address`."""

    def __init__(self, folder, address=SERVER_ADDRESS, names=()):
        self.folder = pathlib.Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        self.ca_certificate = self.folder / "ca.crt"
        self.certificate = self.folder / "server.crt"
        self.key = self.folder / "server.key"
        ca_key = self.folder / "ca.key"
        request = self.folder / "server.csr"
        extensions = self.folder / "server.ext"
        alternatives = [f"IP:{address}", *(f"DNS:{name}" for name in names)]
        extensions.write_text(
            "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n"
            f"subjectAltName={','.join(alternatives)}\n",
            encoding="ascii",
        )
        openssl = ["openssl"]
        curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        quiet = {"check": True, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        subprocess.run([*openssl, "req", "-x509", *curve, "-keyout", ca_key, "-out", self.ca_certificate,
                        "-days", "2", "-subj", "/CN=Bench test authority"], **quiet)
        subprocess.run([*openssl, "req", *curve, "-keyout", self.key, "-out", request,
                        "-subj", f"/CN={address}"], **quiet)
        subprocess.run([*openssl, "x509", "-req", "-in", request, "-CA", self.ca_certificate, "-CAkey", ca_key,
                        "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out", self.certificate], **quiet)

    def server_context(self):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.certificate, self.key)
        return context

    def client_context(self):
        return ssl.create_default_context(cafile=str(self.ca_certificate))

    def spki_hash(self):
        """The base64 SHA-256 of the server key's public part, as Chromium's switch takes it."""
        der = subprocess.run(["openssl", "pkey", "-in", self.key, "-pubout", "-outform", "DER"],
                             check=True, capture_output=True).stdout
        return base64.b64encode(hashlib.sha256(der).digest()).decode()

    def trust(self):
        """Has the system bundle accept the authority, for the calling thread and the
        processes it starts from then on: the bundle is bound over in a mount namespace of
        their own, so nothing else on the machine sees it."""
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.unshare(_CLONE_NEWNS) != 0:
            raise OSError(ctypes.get_errno(), "unshare(CLONE_NEWNS)")
        subprocess.run(["mount", "--make-rslave", "/"], check=True)
        bundle = self.folder / "bundle.crt"
        bundle.write_bytes(_SYSTEM_BUNDLE.read_bytes() + b"\n" + self.ca_certificate.read_bytes())
        subprocess.run(["mount", "--bind", str(bundle), str(_SYSTEM_BUNDLE)], check=True)

def _serve_once(listener, context):
    connection, _ = listener.accept()
    with context.wrap_socket(connection, server_side=True) as tls:
        tls.recv(65536)
        tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rtt-ms", type=float, default=150)
    parser.add_argument("--port", type=int, default=8443)
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder, SlowLink(arguments.rtt_ms) as link:
        authority = TestAuthority(folder)
        listener = link.listen(arguments.port)
        server = threading.Thread(target=_serve_once, args=(listener, authority.server_context()), daemon=True)
        server.start()
        began = time.monotonic()
        raw = socket.create_connection((link.server_address, arguments.port))
        connected = time.monotonic()
        with authority.client_context().wrap_socket(raw, server_hostname=link.server_address) as tls:
            secured = time.monotonic()
            tls.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
            answer = tls.recv(65536)
        done = time.monotonic()
        server.join()
        listener.close()
        syn = 1000 * (link.syn_times()[0] - began)
        print(f"SYN at {syn:.1f} ms, TCP {1000 * (connected - began):.1f} ms, TLS {1000 * (secured - connected):.1f} ms, "
              f"request {1000 * (done - secured):.1f} ms, answer {answer.split(b' ')[1].decode()}")


if __name__ == "__main__":
    main()
