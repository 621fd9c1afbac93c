"""A stand-in of the management service's `SecretService/GetSecretsByUser` (gRPC), generated at start from the
project's own .proto files. Run it in a process of its own, never in one that imports kestrelon (two gRPC runtimes
and TLS libraries in one process can clash):

    python3 tests/fakes/management.py --port 0 --token TOKEN [--token TOKEN ...] --secrets secrets.json
        [--tls-cert C --tls-key K] [--fault status:CODE|stall|stall-connect|refuse|undecodable]

secrets.json is a list of {"id": <secret id or null for an entry without `secret`>, "values": {<key>: <JSON>}}, each
with the owner's "email" when given.
The first line on stdout is "management stand-in listening: <url>". SIGTERM or SIGINT stops it at once, also when
its parent left them blocked; until then it waits without waking (no timer, no polling), also while a call stalls.
A call must carry "authorization: Token <token>" of one of the tokens given (one per user); it gets the configured
secrets, or the fault:

- status:CODE  every call ends with that gRPC status code (a name such as UNAVAILABLE)
- stall        calls are accepted and never answered
- stall-connect  connections are accepted and nothing is ever sent (no HTTP/2 handshake)
- refuse       connections are accepted and closed at once
- undecodable  every call is answered with bytes that are no GetSecretsByUserResponse (field 1, `secrets`,
               sent as a number)
"""

from __future__ import annotations

import argparse
import importlib
import json
import os
import signal
import socket
import sys
import tempfile
import threading
from concurrent import futures
from importlib import resources

PROTO_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "zqapi_management", "proto")


def generate_modules(out_dir: str):
    """Compiles the project's .proto files into Python modules below `out_dir` and imports them."""
    from grpc_tools import protoc

    include = str(resources.files("grpc_tools") / "_proto")
    arguments = ["protoc", f"-I{PROTO_DIR}", f"-I{include}", f"--python_out={out_dir}", f"--grpc_python_out={out_dir}"]
    arguments += ["options.proto", "models.proto", "services.proto"]
    if protoc.main(arguments) != 0:
        raise RuntimeError("protoc failed on the management .proto files")
    sys.path.insert(0, out_dir)
    return importlib.import_module("services_pb2"), importlib.import_module("services_pb2_grpc")


def build_response(services_pb2, secrets: list[dict]):
    from google.protobuf import json_format

    response = services_pb2.GetSecretsByUserResponse()
    for secret in secrets:
        entry = response.secrets.add()
        if secret.get("id") is not None:
            entry.secret.id = secret["id"]
            entry.secret.name = secret.get("name", "")
            entry.secret.email = secret.get("email", "")
        for key, value in secret.get("values", {}).items():
            json_format.ParseDict(value, entry.values[key])
    return response


STOP_SIGNALS = {signal.SIGTERM, signal.SIGINT}


def wait_for_stop():
    """Blocks until SIGTERM or SIGINT comes. The signals are blocked in every thread (`main` blocks them before any
    thread starts), so they stay pending for this wait alone: nothing wakes the process until then."""
    signal.sigwait(STOP_SIGNALS)


def serve_raw(port: int, close_at_once: bool, scheme: str, host: str):
    """A TCP listener that closes each connection at once, or holds it without a word, until the stop."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)
    held: list[socket.socket] = []

    def serve():
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:  # the listener was shut down
                return
            if close_at_once:
                connection.close()
            else:
                held.append(connection)

    accepting = threading.Thread(target=serve, name="accept")
    accepting.start()
    print(f"management stand-in listening: {scheme}://{host}:{listener.getsockname()[1]}", flush=True)
    wait_for_stop()
    # A shut-down listener ends the accept that waits on it (closing it alone would not).
    listener.shutdown(socket.SHUT_RDWR)
    accepting.join()
    listener.close()
    for connection in held:
        connection.close()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--token", required=True, action="append")
    parser.add_argument("--secrets", help="JSON file: list of {id, values}")
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--fault", default="")
    options = parser.parse_args()

    # Before any thread starts, so that every thread, gRPC's included, inherits the block.
    signal.pthread_sigmask(signal.SIG_BLOCK, STOP_SIGNALS)
    scheme = "https" if options.tls_cert else "http"
    host = "localhost" if options.tls_cert else "127.0.0.1"

    if options.fault in ("refuse", "stall-connect"):
        serve_raw(options.port, options.fault == "refuse", scheme, host)
        return 0

    import grpc

    with tempfile.TemporaryDirectory() as generated:
        services_pb2, services_pb2_grpc = generate_modules(generated)
        secrets = []
        if options.secrets:
            with open(options.secrets, encoding="utf-8") as file:
                secrets = json.load(file)
        response = build_response(services_pb2, secrets)

        class SecretService(services_pb2_grpc.SecretServiceServicer):
            def GetSecretsByUser(self, request, context):
                metadata = dict(context.invocation_metadata())
                if metadata.get("authorization") not in [f"Token {token}" for token in options.token]:
                    context.abort(grpc.StatusCode.UNAUTHENTICATED, "invalid token")
                if options.fault == "stall":
                    # Until the call ends: its deadline, its cancel or its client gone, or the stop (which cancels
                    # every call).
                    ended = threading.Event()
                    if context.add_callback(ended.set):
                        ended.wait()
                    context.abort(grpc.StatusCode.UNAVAILABLE, "stopped")
                if options.fault.startswith("status:"):
                    context.abort(getattr(grpc.StatusCode, options.fault.split(":", 1)[1]), "configured fault")
                return response

        workers = futures.ThreadPoolExecutor(max_workers=8)
        server = grpc.server(workers)
        if options.fault == "undecodable":
            # Raw bytes out: no serializer that would refuse them.
            answer = grpc.unary_unary_rpc_method_handler(lambda request, context: b"\x08\x01")
            server.add_generic_rpc_handlers((grpc.method_handlers_generic_handler(
                "zq.management.services.SecretService", {"GetSecretsByUser": answer}),))
        else:
            services_pb2_grpc.add_SecretServiceServicer_to_server(SecretService(), server)
        if options.tls_cert:
            with open(options.tls_cert, "rb") as cert, open(options.tls_key, "rb") as key:
                credentials = grpc.ssl_server_credentials([(key.read(), cert.read())])
            port = server.add_secure_port(f"127.0.0.1:{options.port}", credentials)
        else:
            port = server.add_insecure_port(f"127.0.0.1:{options.port}")
        server.start()
        print(f"management stand-in listening: {scheme}://{host}:{port}", flush=True)
        wait_for_stop()
        # Every call in flight is cancelled, and so ends; then the workers are let go.
        server.stop(0).wait(10)
        workers.shutdown(wait=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
