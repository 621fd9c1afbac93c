"""Two `make stand-ins` at once, as docs/configuration.md invites (a second on other ports, or one on the same ports
from the same tree in another network namespace): each writes a test CA file of its own into the shared folder,
prints its path, and is trusted through it; neither replaces or removes the other's."""

import os
import signal
import socket
import ssl
import subprocess
import sys

import stand_ins

STAND_INS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fakes", "stand_ins.py")


def start(ca_dir):
    """A stand-ins process on free ports; the process and what it printed up to its `export` lines."""
    process = subprocess.Popen([sys.executable, STAND_INS, "--market-data-port", "0", "--bybit-port", "0",
                                "--ca-dir", str(ca_dir)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    printed = {}
    while "DATASOURCE_WS_URL" not in printed:
        line = process.stdout.readline()
        assert line, f"the stand-ins ended early: {printed}"
        if line.startswith("# This instance's test CA: "):
            printed["shown"] = line.strip().split(": ", 1)[1]
        elif line.startswith("export "):
            name, value = line[len("export "):].strip().split("=", 1)
            printed[name] = value
    return process, printed


def handshake(origin, ca_file):
    """Whether a TLS client trusting only `ca_file` gets through to `origin` (https://127.0.0.1:PORT)."""
    port = int(origin.rsplit(":", 1)[1])
    context = ssl.create_default_context(cafile=ca_file)
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=30) as raw:
            with context.wrap_socket(raw, server_hostname="127.0.0.1"):
                return True
    except ssl.SSLError:
        return False


def test_two_sets_of_stand_ins_keep_their_own_ca_files(tmp_path):
    first, second = start(tmp_path), None
    try:
        second = start(tmp_path)
        cas = [printed["SSL_CERT_FILE"] for _, printed in (first, second)]
        assert cas[0] != cas[1]
        for (_, printed), ca in zip((first, second), cas):
            assert printed["shown"] == ca and os.path.dirname(ca) == str(tmp_path) and os.path.exists(ca)
            # Named after the instance's ports.
            market_data_port = printed["DATASOURCE_RESTFUL_HOST"].rsplit(":", 1)[1]
            assert os.path.basename(ca).startswith(f"test-ca-{market_data_port}-"), ca
        # Each is trusted through its own CA, the first's still in place after the second started.
        origins = [printed["KESTRELON_ENDPOINT_OVERRIDES"].split(",")[0].split("=", 1)[1]
                   for _, printed in (first, second)]
        assert handshake(origins[0], cas[0]) and handshake(origins[1], cas[1])
        assert not handshake(origins[0], cas[1])
    finally:
        for started in (first, second):
            if started:
                started[0].send_signal(signal.SIGTERM)
                started[0].wait(timeout=60)
    assert not os.listdir(tmp_path)  # each removes its own when it stops


def test_an_instance_on_the_same_ports_elsewhere_keeps_its_own_ca_file(tmp_path):
    with stand_ins.running(ca_dir=str(tmp_path)) as ours:
        # Another instance on the same ports, in another network namespace sharing this tree, writes its CA as the
        # ports name it.
        theirs = tmp_path / f"test-ca-{ours.market_data.port}-{ours.bybit.port}.pem"
        theirs.write_text("their CA")
        assert ours.ca_file != str(theirs)
        assert os.path.basename(ours.ca_file).startswith(f"test-ca-{ours.market_data.port}-{ours.bybit.port}-")
        assert handshake(ours.bybit.origin, ours.ca_file)
    assert theirs.read_text() == "their CA"
    assert os.listdir(tmp_path) == [theirs.name]  # ours is gone, theirs is left alone
