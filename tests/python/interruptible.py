"""The command of a child that a test stops with SIGINT, as Ctrl-C stops it: run with SIGINT's default action.

A shell without job control starts a background job (`make test &` from a script) with SIGINT ignored, and an
ignored signal stays ignored across exec: a child started from it would never see the test's Ctrl-C. `env
--default-signal=INT` gives the child SIGINT's default action, so the test passes however the suite was started.

    process = subprocess.Popen(interruptible([sys.executable, str(script)]), ...)
"""


def interruptible(command):
    return ["env", "--default-signal=INT", *command]
