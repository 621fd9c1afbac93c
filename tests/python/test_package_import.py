import importlib
import subprocess
import sys
import textwrap

import pytest
from interruptible import interruptible


def test_package_imports_from_build_tree():
    import kestrelon

    assert "build" in kestrelon.__file__ or "site-packages" in kestrelon.__file__


@pytest.mark.parametrize("name", ["models", "runtime", "trader"])
def test_submodules_import_directly_and_as_attributes(name):
    import kestrelon

    module = importlib.import_module(f"kestrelon.{name}")
    assert module is getattr(kestrelon, name)
    assert sys.modules[f"kestrelon.{name}"] is module


def test_from_import_form():
    from kestrelon import runtime, trader  # noqa: F401
    import kestrelon.models  # noqa: F401


# In a fresh interpreter: the module is imported while something makes it again or interrupts it, then imported once
# more, and a short backtest runs on it. A Ctrl-C during the import is raised as KeyboardInterrupt once the module is
# whole (the SIGINT comes from an import the module makes while it initialises, as one pressed then lands there).
IMPORT_AGAIN = textwrap.dedent("""
    import os, signal, sys  # the rest after the first import, which makes the standard library's first import

    class InterruptFirstImport:
        # Sends SIGINT when the module's initialisation imports its first module of the standard library.
        def find_spec(self, name, path=None, target=None):
            if not name.startswith("kestrelon"):
                sys.meta_path.remove(self)
                os.kill(os.getpid(), signal.SIGINT)
            return None

    if sys.argv[1] == "interrupted":
        sys.meta_path.insert(0, InterruptFirstImport())
        try:
            import kestrelon
            print("first import: no interrupt")
        except KeyboardInterrupt:
            print("first import: KeyboardInterrupt")
        finally:
            sys.modules.pop("kestrelon", None)  # as the import system does when the interrupt lands there
    else:
        import kestrelon
        first = kestrelon
        for name in [name for name in sys.modules if name.startswith("kestrelon")]:
            del sys.modules[name]
    import asyncio, datetime as dt
    import kestrelon
    from kestrelon import _testing, models as m, runtime
    if sys.argv[1] == "removed":
        assert kestrelon.runtime is first.runtime and sys.modules["kestrelon.models"] is first.models

    class Counting:
        candles = 0
        async def on_candle_closed(self, trader, key, symbol, history): Counting.candles += 1
        def __getattr__(self, handler):  # every other handler does nothing
            async def nothing(*arguments): pass
            return nothing

    async def backtest():
        start = dt.datetime(2024, 1, 1, tzinfo=dt.timezone.utc)
        config = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [],
                                 ["candles-1m-BTC/USDT-bybit_linear"], False, 1, start_time=start,
                                 end_time=start + dt.timedelta(minutes=30), data_count=3, initial_capital=1000.0)
        rt = await runtime.Runtime.connect(config, Counting())
        await rt.start()

    _testing.use_test_services(50)
    asyncio.run(backtest())
    print("backtest replayed", Counting.candles)
""")


@pytest.mark.parametrize("case", ["interrupted", "removed"])
def test_the_module_imports_again_after_an_interrupted_import_or_its_removal(tmp_path, case):
    script = tmp_path / "import_again.py"
    script.write_text(IMPORT_AGAIN)
    done = subprocess.run(interruptible([sys.executable, str(script), case]), cwd=tmp_path, capture_output=True,
                          text=True, timeout=120)
    assert done.returncode == 0, done.stderr[-3000:]
    if case == "interrupted":
        assert "first import: KeyboardInterrupt" in done.stdout, (done.stdout, done.stderr[-3000:])
    assert "backtest replayed 30" in done.stdout, (done.stdout, done.stderr[-3000:])
