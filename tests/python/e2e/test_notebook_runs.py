"""Backtests in a notebook executed headlessly in a real kernel: the README's first strategy in the notebook form
docs/backtests.md gives (`await main()`), then two more runs in cells of their own, each run's prints and ERROR lines
under the cell that ran it. The runs replay generated candles (no service)."""

import pathlib
import textwrap

import nbformat
from nbclient import NotebookClient

README = pathlib.Path(__file__).resolve().parents[3] / "README.md"
CELL_LIMIT = 120  # seconds; each cell takes about one


def first_strategy_in_notebook_form():
    """The README's first strategy as docs/backtests.md says a cell writes it: its last line `await main()`."""
    after = README.read_text().split("Save this as `first_strategy.py`:\n\n", 1)[1]
    lines = []
    for line in after.splitlines():
        if line.strip() and not line.startswith("    "):
            break
        lines.append(line[4:])
    code = textwrap.dedent("\n".join(lines)).rstrip()
    assert code.endswith("asyncio.run(main())"), code[-200:]
    return code[: -len("asyncio.run(main())")] + "await main()"


NOTING = """
class Noting(Strategy):
    def __init__(self, name, raising=False):
        self.name, self.raising = name, raising
    async def on_candle_closed(self, trader, topic, symbol, data):
        print(f"candle of the {self.name} run")
        if self.raising:
            raise ValueError(f"planted in the {self.name} run")

async def run(strategy):
    rt = await runtime.Runtime.connect(config, strategy)
    await rt.start()
"""


def texts(cell):
    return "".join(output.get("text", "") for output in cell.outputs if output.get("output_type") == "stream")


def test_each_run_of_a_notebook_shows_its_prints_and_errors_under_its_own_cell(tmp_path):
    cells = [
        "from kestrelon import _testing\n_testing.use_test_services(1440)\n"
        "import logging\nlogging.basicConfig(level=logging.WARNING)",
        first_strategy_in_notebook_form(),
        NOTING,
        'await run(Noting("second"))',
        'await run(Noting("third", raising=True))',
    ]
    notebook = nbformat.v4.new_notebook(cells=[nbformat.v4.new_code_cell(cell) for cell in cells])
    NotebookClient(notebook, timeout=CELL_LIMIT, kernel_name="python3", resources={"metadata": {"path": str(tmp_path)}}).execute()
    first, second, third = (texts(notebook.cells[i]) for i in (1, 3, 4))
    assert "candle of the" not in first, first
    assert "candle of the second run" in second and "third" not in second, second
    assert "candle of the third run" in third and "second" not in third, third
    assert "An error occurred while calling Python's `on_candle_closed` handler: ValueError: planted in the third run" \
        in third, third
    assert (tmp_path / "performance.json").exists()


SHORT_RUNS = """
import datetime as dt
from kestrelon import models as m, runtime
from kestrelon import _testing
_testing.use_test_services(1440)
import logging
logging.basicConfig(level=logging.INFO, format="%(levelname)s %(name)s %(message)s")

import asyncio, sys
sys.path.insert(0, E2E_DIR)
from e2e_support import Quiet

class Named(Quiet):
    def __init__(self, name):
        self.name, self.candle = name, asyncio.Event()
    async def on_candle_closed(self, trader, topic, symbol, data):
        if not self.candle.is_set():
            print(f"candle of run {self.name}")
        self.candle.set()

utc = dt.timezone.utc
config = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], ["candles-1m-BTC/USDT-bybit_linear"],
                         False, 1, start_time=dt.datetime(2024, 1, 1, tzinfo=utc),
                         end_time=dt.datetime(2024, 1, 1, 0, 5, tzinfo=utc), data_count=5, initial_capital=10_000)

async def run(name):
    rt = await runtime.Runtime.connect(config, Named(name))
    await rt.start()

async def stopped(name):
    # A day of candles, cancelled once the first has been handled.
    strategy = Named(name)
    rt = await runtime.Runtime.connect(m.RuntimeConfig(
        m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], ["candles-1m-BTC/USDT-bybit_linear"], False, 1,
        start_time=dt.datetime(2024, 1, 1, tzinfo=utc), end_time=dt.datetime(2024, 1, 2, tzinfo=utc), data_count=5,
        initial_capital=10_000), strategy)
    started = asyncio.ensure_future(rt.start())
    await strategy.candle.wait()
    started.cancel()
    try:
        await started
    except asyncio.CancelledError:
        pass
""".replace("E2E_DIR", repr(str(pathlib.Path(__file__).resolve().parent)))

# The lines each run logs at INFO: its own, written as the call is made, and those the module's threads write (its
# connection, its heartbeat, its end; a stopped run's WARNING), which belong to no task and show under the cell running
# then, the run's.
RUN_LINES = ["Connecting to runtime with mode Backtest on BybitLinear...", "Connected to runtime successfully",
             "[HEARTBEAT] Runtime is alive", "Strategy request channel closed, shutting down..."]
STOPPED = "The run was cancelled, shutting down..."


def test_six_runs_at_info_show_each_runs_lines_under_its_own_cell(tmp_path):
    runs = 6  # the last one stopped
    cells = [SHORT_RUNS] + [f"await run({n})" for n in range(runs - 1)] + [f"await stopped({runs - 1})"]
    notebook = nbformat.v4.new_notebook(cells=[nbformat.v4.new_code_cell(cell) for cell in cells])
    NotebookClient(notebook, timeout=CELL_LIMIT, kernel_name="python3", resources={"metadata": {"path": str(tmp_path)}}).execute()
    for n in range(runs):
        shown = texts(notebook.cells[1 + n])
        counts = {line: shown.count(line) for line in RUN_LINES + [STOPPED]}
        expected = {**dict.fromkeys(RUN_LINES, 1), STOPPED: 1 if n == runs - 1 else 0}
        assert counts == expected, f"run {n}: {counts}\n{shown}"
        assert f"candle of run {n}" in shown, shown
        assert all(f"candle of run {other}" not in shown for other in range(runs) if other != n), shown
    assert not texts(notebook.cells[0]).strip(), texts(notebook.cells[0])
