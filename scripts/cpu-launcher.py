#!/usr/bin/env python3
"""Compiler and linker launcher that records each call's CPU time (user + system of the call and its children).

Appends one line per call to the file named by KN_CPU_LOG: `<seconds>\t<kind>\t<output>`, where kind is "compile"
or "link" (a call with -c compiles). Used by scripts/measure-build.sh; the command's exit status is passed on.
"""
import os
import sys


def main() -> int:
    command = sys.argv[1:]
    pid = os.fork()
    if pid == 0:
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    log = os.environ.get("KN_CPU_LOG")
    if log:
        output = command[command.index("-o") + 1] if "-o" in command[:-1] else command[-1]
        kind = "compile" if "-c" in command else "link"
        with open(log, "a", encoding="utf-8") as file:
            file.write(f"{usage.ru_utime + usage.ru_stime:.2f}\t{kind}\t{output}\n")
    return os.waitstatus_to_exitcode(status) if hasattr(os, "waitstatus_to_exitcode") else status >> 8


if __name__ == "__main__":
    code = main()
    sys.exit(code if code >= 0 else 128 - code)
